#include "Board/servo_motion.h"

#include <algorithm>
#include <cmath>

double slewed(double from, double to, double speed, double elapsed)
{
    const double reach = speed * std::max(0.0, elapsed);
    if (std::abs(to - from) <= reach) return to;
    return to > from ? from + reach : from - reach;
}
