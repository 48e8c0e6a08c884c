#include "Follow/manoeuvre_watch.h"

#include <cmath>

std::optional<double> ManoeuvreWatch::changed(double t, double z, double innovation,
                                              double variance, double rate)
{
    const bool beyond = innovation * innovation > tuning_.sigmas * tuning_.sigmas * variance;
    const bool along = innovation * first_innovation_ > 0;
    // A start shows at the frame after the first beyond its spread, whatever
    // this one's innovation: at a low frame rate the filter takes most of
    // the first one in.
    if (run_ == 1 && (!beyond || along))
        if (const std::optional<double> rate_now = started(t, z)) {
            run_ = 0;
            return rate_now;
        }
    if (!beyond) {
        run_ = 0;
        return std::nullopt;
    }
    if (run_ > 0 && !along) run_ = 0;
    if (run_++ == 0) {
        first_t_ = t;
        first_z_ = z;
        first_rate_ = rate;
        first_innovation_ = innovation;
    }
    if (run_ < tuning_.run) return std::nullopt;
    run_ = 0;
    if (stopped(t, z, innovation, rate)) return 0;
    return std::nullopt;
}

bool ManoeuvreWatch::stopped(double t, double z, double innovation, double rate) const
{
    return std::abs(first_rate_) >= tuning_.least_rate && std::abs(rate) >= tuning_.least_rate
           && innovation * rate < 0 && first_innovation_ * first_rate_ < 0
           && std::abs(z - first_z_) < std::abs(rate) * (t - first_t_) / 2;
}

std::optional<double> ManoeuvreWatch::started(double t, double z) const
{
    // Bearings that run on the innovation's way at more than twice the rate
    // the filter held: a start, or a target much faster than it was.
    const double shown = (z - first_z_) / (t - first_t_);
    if (std::abs(shown) >= tuning_.least_rate && shown * first_innovation_ > 0
        && std::abs(first_rate_) < std::abs(shown) / 2)
        return shown;
    return std::nullopt;
}
