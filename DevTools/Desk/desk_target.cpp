#include "DevTools/Desk/desk_target.h"

#include <algorithm>
#include <cmath>

#include "Board/servos.h"
#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"
#include "Rig/target.h"

namespace desk {

namespace {

const double kPi = 3.14159265358979323846;
double radians(double d) { return d * kPi / 180; }
double degrees(double r) { return r * 180 / kPi; }

// The new motions' figures.
constexpr double kRampDegPerS = 20, kRampS = 2;
constexpr double kSineDeg = 5, kSineHz = 0.5;
constexpr double kHiddenS = 1;
// approach: the radius doubles; half: the edge comes to the centre and
// goes back; parabola: from rest at constant acceleration, then on at the
// speed reached, then stops, short of the servos' reach.
constexpr double kApproachS = 3;
constexpr double kHalfS = 1;
constexpr double kParabolaDegPerS2 = 20, kParabolaAccelS = 1.5, kParabolaCoastS = 0.5;

::Target::Motion rig_motion(Motion m)
{
    // Any motion the rig does not know becomes still; bearing only sends it still, path and fast.
    return m == Motion::path   ? ::Target::Motion::path
           : m == Motion::fast ? ::Target::Motion::fast
                               : ::Target::Motion::still;
}

}  // namespace

bool parse_motion(const std::string& word, Motion& motion)
{
    static const struct {
        const char* name;
        Motion motion;
    } kNames[] = {{"still", Motion::still},
                  {"path", Motion::path},
                  {"fast", Motion::fast},
                  {"step", Motion::step},
                  {"ramp", Motion::ramp},
                  {"sine", Motion::sine},
                  {"occlude", Motion::occlude},
                  {"blink", Motion::blink},
                  {"approach", Motion::approach},
                  {"half", Motion::half},
                  {"parabola", Motion::parabola},
                  // The ramp stops dead at its end already: the name says so.
                  {"ramp-stop", Motion::ramp}};
    for (const auto& n : kNames)
        if (word == n.name) {
            motion = n.motion;
            return true;
        }
    return false;
}

double third_of_frame_deg()
{
    return degrees(
        std::atan(PanTiltCamera::kFrameSize.width / 3.0 / PanTiltCamera::focal_length()));
}

DeskTarget::DeskTarget(Motion motion, double at_s) : motion_(motion), at_s_(at_s) {}

Bearing DeskTarget::bearing(double t) const
{
    // Right of the centre is a lower pan (the mount turns right as pan falls).
    switch (motion_) {
    case Motion::still:
    case Motion::path:
    case Motion::fast:
        return bearing_of(::Target(rig_motion(motion_), kSceneSize).position(t));
    case Motion::step:
        return {START_PAN - (t >= at_s_ ? third_of_frame_deg() : 0), START_TILT};
    case Motion::ramp:
        return {START_PAN - kRampDegPerS * std::clamp(t - at_s_, 0.0, kRampS), START_TILT};
    case Motion::sine:
        return {START_PAN + kSineDeg * std::sin(2 * kPi * kSineHz * t), START_TILT};
    case Motion::occlude:
    case Motion::blink:
        return {START_PAN - third_of_frame_deg(), START_TILT};
    case Motion::approach:
    case Motion::half:
        return {START_PAN, START_TILT};
    case Motion::parabola:
        return {START_PAN - parabola_deg(t - at_s_), START_TILT};
    }
    return {START_PAN, START_TILT};
}

double DeskTarget::parabola_deg(double s)
{
    const double accel = std::clamp(s, 0.0, kParabolaAccelS);
    const double coast = std::clamp(s - kParabolaAccelS, 0.0, kParabolaCoastS);
    return kParabolaDegPerS2 * (accel * accel / 2 + kParabolaAccelS * coast);
}

double DeskTarget::radius(double t) const
{
    if (motion_ != Motion::approach) return ::Target::kRadius;
    return ::Target::kRadius * (1 + std::clamp((t - at_s_) / kApproachS, 0.0, 1.0));
}

double DeskTarget::edge_over(double t) const
{
    if (motion_ != Motion::half || t < at_s_ || t >= at_s_ + kHalfS) return 0;
    return 1 - std::abs(2 * (t - at_s_) / kHalfS - 1);
}

double visible_share_of_disc(double over)
{
    // The hidden segment's area, the chord at distance d from the centre.
    const double d = std::clamp(1 - over, 0.0, 1.0);
    const double hidden = std::acos(d) - d * std::sqrt(1 - d * d);
    return 1 - hidden / kPi;
}

bool DeskTarget::hidden(double t)
{
    if (motion_ == Motion::occlude) return t >= at_s_ && t < at_s_ + kHiddenS;
    if (motion_ != Motion::blink || blinked_ || t < at_s_) return false;
    // Spent by the first call at or after at_s_, so the next call finds the target visible again.
    blinked_ = true;
    return true;
}

// The scene is a plane at the focal length, its middle straight ahead at
// the start pose (see PanTiltCamera): a point's direction (x, y, f).
cv::Point2d scene_point(Bearing b)
{
    const double f = PanTiltCamera::focal_length();
    const double x = f * std::tan(radians(START_PAN - b.pan));
    // Tilt is measured from the panned ray, whose length to the plane is hypot(x, f), not f.
    // bearing_of divides by the same length, so the two functions undo each other.
    const double y = std::hypot(x, f) * std::tan(radians(b.tilt - START_TILT));
    return {kSceneSize.width / 2.0 + x, kSceneSize.height / 2.0 + y};
}

Bearing bearing_of(cv::Point2d p)
{
    const double f = PanTiltCamera::focal_length();
    const double x = p.x - kSceneSize.width / 2.0, y = p.y - kSceneSize.height / 2.0;
    return {START_PAN - degrees(std::atan2(x, f)),
            START_TILT + degrees(std::atan2(y, std::hypot(x, f)))};
}

}  // namespace desk
