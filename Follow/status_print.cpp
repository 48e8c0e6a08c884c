/*
 * Prints the status at most once a second and never ends the run.
 */
#include "Follow/status_print.h"

#include <cstdio>

bool StatusPrint::take(const FrameReport& report)
{
    if (report.now - last_ < 1) return true;
    last_ = report.now;
    std::printf("%s\n", report.status.text().c_str());
    std::fflush(stdout);
    return true;
}
