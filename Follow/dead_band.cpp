/*
 * Remembers its state between calls: with 0.5 and 0.8, an error of 0.7 is corrected only while
 * already open.
 */
#include "Follow/dead_band.h"

#include <cmath>

bool DeadBand::corrects(double error)
{
    const double size = std::abs(error);
    if (open_ && size <= enter_)
        open_ = false;
    else if (!open_ && size > leave_)
        open_ = true;
    return open_;
}
