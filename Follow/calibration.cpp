/*
 * Turns two sweeps of the target's centroid, one per servo, into the mount's wiring. motion
 * reduces a sweep to pixels per degree along x and y, or refuses it; calibrate then finds which
 * image axis each servo drives and takes sign and scale from that axis alone. The first failure
 * fills r.error and leaves r.wiring empty.
 */
#include "Follow/calibration.h"

#include <cmath>

namespace {

struct Motion {
    double x, y;  // pixels per degree of the servo
    double size() const { return std::hypot(x, y); }
};

std::optional<Motion> motion(const AxisSweep& s, const char* servo, std::string& error)
{
    if (!s.below || !s.above) {
        error = std::string("the target was lost while turning ") + servo;
        return std::nullopt;
    }
    // The two poses are 2 * degrees apart: at 4 degrees, x going from 300 to 380 is 80 / 8 = 10
    // pixels per degree.
    const Motion m{(s.above->x - s.below->x) / (2 * s.degrees),
                   (s.above->y - s.below->y) / (2 * s.degrees)};
    if (m.size() < kLeastPixelsPerDegree) {
        error = std::string("no movement seen while turning ") + servo;
        return std::nullopt;
    }
    return m;
}

int sign(double v) { return v < 0 ? -1 : +1; }

}  // namespace

CalibrationResult calibrate(const AxisSweep& pan, const AxisSweep& tilt)
{
    CalibrationResult r;
    const std::optional<Motion> p = motion(pan, "pan", r.error);
    if (!p) return r;
    const std::optional<Motion> t = motion(tilt, "tilt", r.error);
    if (!t) return r;
    const bool pan_along_x = std::abs(p->x) >= std::abs(p->y);
    const bool tilt_along_x = std::abs(t->x) >= std::abs(t->y);
    if (pan_along_x == tilt_along_x) {
        r.error =
            std::string("pan and tilt both move the target along ") + (pan_along_x ? "x" : "y");
        return r;
    }
    Wiring w;
    w.swapped = !pan_along_x;
    w.pan_sign = sign(pan_along_x ? p->x : p->y);
    w.tilt_sign = sign(pan_along_x ? t->y : t->x);
    // Square pixels: the mean of the two axes' scales, pixels per degree
    // at the centre, turned into the centre pixel's angle.
    const double px_per_degree =
        (std::abs(pan_along_x ? p->x : p->y) + std::abs(pan_along_x ? t->y : t->x)) / 2;
    // motion demands a length of at least 2, so each larger component is at least 1.41 and the
    // mean is not zero. Scales of 10 and -9 average 9.5, about 0.105 degrees per pixel.
    w.degrees_per_pixel = 1 / px_per_degree;
    r.wiring = w;
    return r;
}
