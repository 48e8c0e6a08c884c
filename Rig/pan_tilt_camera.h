// A virtual camera on a pan-tilt mount, looking at a flat scene.
//
// The camera turns about its own centre. At pan 100, tilt 100 it looks
// straight at the scene's centre, the scene being a picture whose pixels
// have the camera's own focal length, so the rest view shows the scene's
// middle 640 x 480 pixels one to one. Lowering pan turns the view right,
// raising tilt turns it down: that is how the tracker's corrections bring a
// target toward the frame's centre.
#pragma once

#include <opencv2/core.hpp>

class PanTiltCamera {
public:
    static const cv::Size kFrameSize;  // 640 x 480
    // Horizontal field of view of 60 degrees: f = 320 / tan(30 degrees).
    static double focal_length();

    explicit PanTiltCamera(cv::Size scene_size);

    // Maps scene pixels to frame pixels for the given servo angles (degrees):
    // H = K R Ks^-1, Ks and K the scene's and the frame's intrinsics.
    cv::Matx33d homography(double pan, double tilt) const;
    // Where a scene point lands in the frame; NaN when it lies behind the
    // camera.
    cv::Point2d project(cv::Point2d scene_px, double pan, double tilt) const;
    // The view of `scene` (BGR, of the size given at construction) at the given angles, as an
    // 8-bit BGR frame; what lies beyond the picture is dark grey.
    void render(const cv::Mat& scene, double pan, double tilt, cv::Mat& frame) const;

private:
    cv::Size scene_size_;
    cv::Matx33d scene_k_, frame_k_;
};
