// The desk's target and what the mount's camera makes of it. Bearings are
// given as the pan and tilt (degrees) at which the camera, wired as it
// should be, looks straight at the point: measured from the mount's base,
// so that what the camera sees depends on where the servos stand.
#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace desk {

enum class Motion { still, path, fast, step, ramp, sine, occlude, blink };
bool parse_motion(const std::string& word, Motion& motion);

struct Bearing {
    double pan, tilt;
};

class DeskTarget {
public:
    // at_s: when step, ramp, occlude and blink begin (3.0 s by default).
    DeskTarget(Motion motion, double at_s);

    // Where the target is t seconds after the command's start.
    Bearing bearing(double t) const;
    // Whether the capture t seconds in (later each call) finds it hidden
    // behind something: occlude's second; blink's first capture at or after
    // its start, one frame however late the captures come.
    bool hidden(double t);

private:
    Motion motion_;
    double at_s_;
    bool blinked_ = false;
};

// Scene pixels (of make_scene's picture) and bearings, one for the other.
cv::Point2d scene_point(Bearing b);
Bearing bearing_of(cv::Point2d scene_px);

// A third of the frame's width at the rest view, as a pan angle (21.05°).
double third_of_frame_deg();

}  // namespace desk
