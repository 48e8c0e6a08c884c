#include "Rig/pan_tilt_camera.h"

#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "Board/servos.h"

namespace {

const double kPi = 3.14159265358979323846;
const cv::Scalar kBeyond(40, 40, 40);

double radians(double degrees) { return degrees * kPi / 180; }

cv::Matx33d intrinsics(cv::Size size)
{
    const double f = PanTiltCamera::focal_length();
    // The principal point on the middle pixel, a whole one.
    const cv::Point2d c = cv::Point(size.width / 2, size.height / 2);
    return cv::Matx33d(f, 0, c.x, 0, f, c.y, 0, 0, 1);
}

// World to camera, x right, y down, z forward. The mount turns the camera
// right by (100 - pan) about the vertical axis, then down by (tilt - 100)
// about its own horizontal axis.
cv::Matx33d rotation(double pan, double tilt)
{
    const double a = radians(pan - START_PAN);
    const double b = radians(tilt - START_TILT);
    const cv::Matx33d about_vertical(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0,
                                     std::cos(a));
    const cv::Matx33d about_horizontal(1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b),
                                       std::cos(b));
    return about_horizontal * about_vertical;
}

}  // namespace

const cv::Size PanTiltCamera::kFrameSize(640, 480);

double PanTiltCamera::focal_length() { return 320 / std::tan(radians(30)); }

PanTiltCamera::PanTiltCamera(cv::Size scene_size)
    : scene_size_(scene_size), scene_k_(intrinsics(scene_size)), frame_k_(intrinsics(kFrameSize))
{
}

cv::Matx33d PanTiltCamera::homography(double pan, double tilt) const
{
    return frame_k_ * rotation(pan, tilt) * scene_k_.inv();
}

cv::Point2d PanTiltCamera::project(cv::Point2d scene_px, double pan, double tilt) const
{
    const cv::Vec3d p = homography(pan, tilt) * cv::Vec3d(scene_px.x, scene_px.y, 1);
    if (p[2] <= 0) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return {p[0] / p[2], p[1] / p[2]};
}

void PanTiltCamera::render(const cv::Mat& scene, double pan, double tilt, cv::Mat& frame) const
{
    CV_Assert(scene.type() == CV_8UC3 && scene.size() == scene_size_);
    // Frame to scene, written out rather than inverted so that the third
    // coordinate keeps its sign: positive where the frame pixel's ray meets
    // the picture in front of the camera.
    const cv::Matx33d back = scene_k_ * rotation(pan, tilt).t() * frame_k_.inv();
    cv::warpPerspective(scene, frame, cv::Mat(back), kFrameSize,
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, kBeyond);

    // Turned far enough, part of the view looks past the picture's plane;
    // the warp would mirror the picture into it, so blank it.
    const auto in_front = [&](int x, int y) {
        return back(2, 0) * x + back(2, 1) * y + back(2, 2) > 1e-9;
    };
    const int w = kFrameSize.width - 1, h = kFrameSize.height - 1;
    if (in_front(0, 0) && in_front(w, 0) && in_front(0, h) && in_front(w, h)) return;
    for (int y = 0; y <= h; ++y) {
        auto* row = frame.ptr<cv::Vec3b>(y);
        for (int x = 0; x <= w; ++x)
            if (!in_front(x, y))
                row[x] = cv::Vec3b(static_cast<uchar>(kBeyond[0]), static_cast<uchar>(kBeyond[1]),
                                   static_cast<uchar>(kBeyond[2]));
    }
}
