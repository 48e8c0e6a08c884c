// What the mount's camera sees: the scene, with the target where it is at a
// given time, through the pan-tilt camera at given angles.
#pragma once

#include <opencv2/core.hpp>

#include "Rig/pan_tilt_camera.h"
#include "Rig/target.h"

class SceneView {
public:
    // scene: the bare background (see make_scene).
    SceneView(cv::Mat scene, Target target);

    // The 640 x 480 BGR view at t seconds from the start of the run, the
    // servos standing at pan and tilt (degrees).
    void render(double t, double pan, double tilt, cv::Mat& frame);

private:
    cv::Mat scene_, canvas_;
    cv::Rect drawn_;  // where the canvas differs from the scene
    Target target_;
    PanTiltCamera camera_;
};
