#include "Sim/line_out.h"

#include <stdio_ext.h>

#include <cstdarg>

void LineOut::print(const char* format, ...)
{
    if (closed_) return;
    std::va_list args;
    va_start(args, format);
    const bool written = std::vfprintf(to_, format, args) >= 0;
    va_end(args);
    if (!written || std::fflush(to_) != 0) {
        closed_ = true;
        // What the failed write left in the buffer goes, so that the flush
        // at exit tries no more either.
        __fpurge(to_);
        std::clearerr(to_);
    }
}
