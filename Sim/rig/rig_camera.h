// The simulated mount's camera, as the tracker's frame loop sees it.
#pragma once

#include <chrono>
#include <functional>

#include <opencv2/core.hpp>

#include "frame_source.h"
#include "pan_tilt_camera.h"
#include "target.h"
#include "virtual_board.h"

// Each read() waits for the next tick of a 30 frames a second clock, as a
// real camera blocks until its next frame, then renders the scene with the
// target where it is at that tick, seen at the servo angles of that moment.
class RigCamera : public FrameSource {
public:
    static constexpr double kFps = 30;
    using AngleSource = std::function<ServoAngles()>;

    // scene: the bare background (see make_scene); angles: the servos' current
    // position, usually a VirtualBoard's.
    RigCamera(cv::Mat scene, Target target, AngleSource angles);

    bool read(cv::Mat& frame) override;

    // Seconds from the first frame to the last one read.
    double time() const { return time_; }
    // The angles the last frame was seen at.
    ServoAngles angles() const { return seen_at_; }

private:
    using Clock = std::chrono::steady_clock;

    cv::Mat scene_, canvas_;
    cv::Rect drawn_;  // where the canvas differs from the scene
    Target target_;
    AngleSource angles_;
    PanTiltCamera camera_;
    bool started_ = false;
    Clock::time_point start_;
    double time_ = 0;
    ServoAngles seen_at_;
};
