#include "Follow/lens_learner.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180; }
double degrees(double radians) { return radians * 180 / kPi; }

// The centre pixel's angle of a lens `fov` degrees across, whose centre
// pixel spans `reference` degrees at `reference_fov`.
double scaled(double reference, double reference_fov, double fov)
{
    const double half_width = std::tan(radians(reference_fov / 2)) / std::tan(radians(reference));
    return degrees(std::atan(std::tan(radians(fov / 2)) / half_width));
}

// How far apart, in degrees, points dx1 and dx2 pixels off the centre
// are, seen through a lens of that scale.
double spanned(double dx1, double dx2, double degrees_per_pixel)
{
    const double per_px = std::tan(radians(degrees_per_pixel));
    return degrees(std::atan(dx2 * per_px) - std::atan(dx1 * per_px));
}

}  // namespace

LensLearner::LensLearner(const Wiring& assumed, double assumed_fov)
    : wiring_(assumed), low_(scaled(assumed.degrees_per_pixel, assumed_fov, kFewestDegrees)),
      high_(scaled(assumed.degrees_per_pixel, assumed_fov, kMostDegrees))
{
}

bool LensLearner::at_rest(Pose pose, double dx)
{
    const Sight now{pose, dx};
    const bool confirmed = still_ && last_ && servo_x(last_->pose) == servo_x(pose)
                           && std::abs(last_->dx - dx) <= kStillPx;
    last_ = now;
    still_ = true;
    seen_still_ = confirmed;
    if (!confirmed) return false;
    bool learned_more = false;
    if (settled_ && std::abs(servo_x(settled_->pose) - servo_x(pose)) >= kLeastTurn) {
        const double learned = learned_from(*settled_, now);
        if (!std::isnan(learned)) {
            const double weight = (dx - settled_->dx) * (dx - settled_->dx);
            weighted_ += weight * learned;
            weight_ += weight;
            wiring_.degrees_per_pixel = weighted_ / weight_;
            learned_more = true;
        }
    }
    settled_ = now;
    return learned_more;
}

double LensLearner::learned_from(const Sight& a, const Sight& b) const
{
    // A still target: the turn moved it across the picture by exactly the
    // turn's angle, the other way for a servo of the negative sign.
    const int sign = wiring_.swapped ? wiring_.tilt_sign : wiring_.pan_sign;
    const double turn = sign * (servo_x(b.pose) - servo_x(a.pose));
    const auto miss = [&](double scale) { return spanned(a.dx, b.dx, scale) - turn; };
    double lo = low_, hi = high_;
    if (miss(lo) * miss(hi) > 0) return NAN;  // no sane lens: the target moved
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + hi) / 2;
        (miss(mid) * miss(lo) > 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}
