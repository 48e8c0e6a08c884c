#include "Follow/bearing.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180; }
double degrees(double radians) { return radians * 180 / kPi; }

}  // namespace

Wiring default_wiring(int frame_width, double field_of_view)
{
    const double focal_px = (frame_width / 2.0) / std::tan(radians(field_of_view / 2));
    Wiring w;
    w.degrees_per_pixel = degrees(std::atan(1 / focal_px));
    return w;
}

double offset_angle(double px, double degrees_per_pixel)
{
    return degrees(std::atan(px * std::tan(radians(degrees_per_pixel))));
}

double elevation_angle(double dx, double dy, double degrees_per_pixel)
{
    const double per_px = std::tan(radians(degrees_per_pixel));
    return degrees(std::atan2(dy * per_px, std::hypot(dx * per_px, 1.0)));
}

Pose bearing(Pose at_capture, double dx, double dy, const Wiring& wiring)
{
    // The tilt turns about an axis that the pan carries: a point off to the
    // side is centred by the angle of its ray above the pan's plane, less
    // than the angle of its row alone.
    const double ax = offset_angle(dx, wiring.degrees_per_pixel);
    const double ay = elevation_angle(dx, dy, wiring.degrees_per_pixel);
    // A servo that moves the target by sign degrees per degree centres it
    // when it turns by -sign times the target's angle.
    const double along_x = (wiring.swapped ? wiring.tilt_sign : wiring.pan_sign) * ax;
    const double along_y = (wiring.swapped ? wiring.pan_sign : wiring.tilt_sign) * ay;
    Pose b = at_capture;
    if (wiring.swapped) {
        b.tilt -= along_x;
        b.pan -= along_y;
    } else {
        b.pan -= along_x;
        b.tilt -= along_y;
    }
    return b;
}

PixelOffset offset_in_frame(Pose at_capture, Pose b, const Wiring& wiring)
{
    const double turn_x = wiring.swapped ? at_capture.tilt - b.tilt : at_capture.pan - b.pan;
    const double turn_y = wiring.swapped ? at_capture.pan - b.pan : at_capture.tilt - b.tilt;
    const double ax = (wiring.swapped ? wiring.tilt_sign : wiring.pan_sign) * turn_x;
    const double ay = (wiring.swapped ? wiring.pan_sign : wiring.tilt_sign) * turn_y;
    const double per_px = std::tan(radians(wiring.degrees_per_pixel));
    const double dx = std::tan(radians(ax)) / per_px;
    return {dx, std::tan(radians(ay)) * std::hypot(dx * per_px, 1.0) / per_px};
}
