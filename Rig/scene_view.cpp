/*
 * Draws the moving target on a kept copy of the scene, wiping the previous disc first, for the
 * camera to view.
 */
#include "Rig/scene_view.h"

SceneView::SceneView(cv::Mat scene, Target target)
    : scene_(std::move(scene)), canvas_(scene_.clone()), target_(target), camera_(scene_.size())
{
}

void SceneView::render(double t, double pan, double tilt, cv::Mat& frame)
{
    // Only the disc's neighbourhood changes from frame to frame.
    if (!drawn_.empty()) {
        cv::Mat previous = canvas_(drawn_);
        scene_(drawn_).copyTo(previous);
    }
    const cv::Point2d at = target_.position(t);
    // With radius 25, a centre at x = 100.7 gives columns 73 to 128, around the disc's 75.7 to
    // 125.7.
    const int reach = Target::kRadius + 2;
    drawn_ = cv::Rect(cvFloor(at.x) - reach, cvFloor(at.y) - reach, 2 * reach + 2, 2 * reach + 2)
             & cv::Rect(cv::Point(0, 0), scene_.size());
    target_.draw(canvas_, t);
    camera_.render(canvas_, pan, tilt, frame);
}
