// The desk's target and what the mount's camera makes of it. Bearings are
// given as the pan and tilt (degrees) at which the camera, wired as it
// should be, looks straight at the point: measured from the mount's base,
// so that what the camera sees depends on where the servos stand.
#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace desk {

enum class Motion { still, path, fast, step, ramp, sine, occlude, blink, approach, half, parabola };
bool parse_motion(const std::string& word, Motion& motion);

struct Bearing {
    double pan, tilt;
};

class DeskTarget {
public:
    // at_s: when step, ramp, occlude, blink, approach, half and parabola
    // begin (3.0 s by default).
    DeskTarget(Motion motion, double at_s);
    // The events begin at `at_s` instead: later, once the desk is told.
    void begin_at(double at_s) { at_s_ = at_s; }

    // Where the target is t seconds after the command's start.
    Bearing bearing(double t) const;
    // Its radius in scene pixels: approach's doubles over its 3 s.
    double radius(double t) const;
    // How far half's sliding edge has come over the disc, from its left:
    // the part of the radius left of the centre that it hides, 0 to 1.
    double edge_over(double t) const;
    // Whether the capture t seconds in (later each call) finds it hidden
    // behind something: occlude's second; blink's first capture at or after
    // its start, one frame however late the captures come.
    bool hidden(double t);

private:
    // parabola's turn, degrees, s seconds from its start.
    static double parabola_deg(double s);

    Motion motion_;
    double at_s_;
    bool blinked_ = false;
};

// The share of a disc left uncovered by an edge that hides `over` (0 to 1)
// of the radius on one side of its centre: 1 down to 0.5.
double visible_share_of_disc(double over);

// Scene pixels (of make_scene's picture) and bearings, one for the other.
cv::Point2d scene_point(Bearing b);
Bearing bearing_of(cv::Point2d scene_px);

// A third of the frame's width at the rest view, as a pan angle (21.05°).
double third_of_frame_deg();

}  // namespace desk
