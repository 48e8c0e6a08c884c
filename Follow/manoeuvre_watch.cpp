#include "Follow/manoeuvre_watch.h"

#include <cmath>

bool ManoeuvreWatch::stopped(double t, double z, double innovation, double variance, double rate)
{
    const bool opposes = std::abs(rate) >= tuning_.least_rate && innovation * rate < 0
                         && innovation * innovation > tuning_.sigmas * tuning_.sigmas * variance;
    if (!opposes) {
        opposing_ = 0;
        return false;
    }
    if (opposing_++ == 0) {
        first_t_ = t;
        first_z_ = z;
    }
    if (opposing_ < tuning_.run) return false;
    opposing_ = 0;
    return std::abs(z - first_z_) < std::abs(rate) * (t - first_t_) / 2;
}
