/*
 * Paces frames at kFps: a read waits for its tick, wipes the last disc off the canvas, draws the
 * target at the tick's time and renders the view at the angles reported after the wait.
 */
#include "rig_camera.h"

#include <cmath>
#include <thread>

RigCamera::RigCamera(cv::Mat scene, Target target, AngleSource angles)
    : scene_(std::move(scene)), canvas_(scene_.clone()), target_(target),
      angles_(std::move(angles)), camera_(scene_.size())
{
}

bool RigCamera::read(cv::Mat& frame)
{
    const Clock::time_point now = Clock::now();
    if (!started_) {
        started_ = true;
        start_ = now;
        time_ = 0;
    } else {
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // Adding 1 picks the first tick after now, so a slow caller skips ticks instead of
        // catching up: 0.05 s elapsed gives floor(1.5) + 1 = 2, a frame time of 2/30 s.
        const double tick = std::floor(elapsed * kFps) + 1;
        time_ = tick / kFps;
        std::this_thread::sleep_until(
            start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(time_)));
    }

    // Only the disc's neighbourhood changes from frame to frame.
    if (!drawn_.empty()) {
        cv::Mat previous = canvas_(drawn_);
        scene_(drawn_).copyTo(previous);
    }
    const cv::Point2d at = target_.position(time_);
    const int reach = Target::kRadius + 2;
    drawn_ = cv::Rect(cvFloor(at.x) - reach, cvFloor(at.y) - reach, 2 * reach + 2, 2 * reach + 2)
             & cv::Rect(cv::Point(0, 0), scene_.size());
    target_.draw(canvas_, time_);

    seen_at_ = angles_();
    camera_.render(canvas_, seen_at_.pan, seen_at_.tilt, frame);
    return true;
}
