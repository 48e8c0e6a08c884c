#include "DevTools/Desk/desk_background.h"

#include <opencv2/imgproc.hpp>

namespace desk {

namespace {

// Around the rest view's centre: the step, the ramp and the parabola go
// right along its line, the paths above and below it.
constexpr int kLeft = 560, kRight = 640, kHalfHeight = 320;
// Between the warm patches above and the greenish ones below: wider than a
// fast turn's smear over an exposure.
constexpr int kGap = 40;
constexpr int kPatchesEach = 12;
// Each patch on a grey mat, so that its edges mix with grey only, which
// keeps their hue, and never with the scene's crimson blobs.
constexpr int kMat = 16;
const cv::Scalar kMatGrey(78, 78, 78);

cv::Scalar from_hsv(int h, int s, int v)
{
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(h, s, v)), bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
    return cv::Scalar(c[0], c[1], c[2]);
}

// Patches of hues low to high inside `area`, each kept inside it.
void draw_patches(cv::Mat& scene, cv::Rect area, int low, int high, cv::RNG& rng)
{
    for (int i = 0; i < kPatchesEach; ++i) {
        const int w = rng.uniform(40, 150), h = rng.uniform(30, 100);
        const cv::Rect patch(area.x + kMat + rng.uniform(0, area.width - w - 2 * kMat),
                             area.y + kMat + rng.uniform(0, area.height - h - 2 * kMat), w, h);
        cv::rectangle(scene, cv::Rect(patch.x - kMat, patch.y - kMat, w + 2 * kMat, h + 2 * kMat),
                      kMatGrey, cv::FILLED);
        const cv::Scalar colour =
            from_hsv(rng.uniform(low, high + 1), rng.uniform(70, 256), rng.uniform(90, 231));
        if (rng.uniform(0, 2) == 0)
            cv::rectangle(scene, patch, colour, cv::FILLED);
        else
            cv::ellipse(scene, (patch.tl() + patch.br()) / 2, patch.size() / 2, 0, 0, 360, colour,
                        cv::FILLED);
    }
}

}  // namespace

void draw_near_hues(cv::Mat& scene)
{
    cv::RNG rng(20270104);  // the same picture every run
    const cv::Point c(scene.cols / 2, scene.rows / 2);
    const cv::Rect desk(c.x - kLeft, c.y - kHalfHeight, kLeft + kRight, 2 * kHalfHeight);
    const int half = kHalfHeight - kGap;
    draw_patches(scene, cv::Rect(desk.x, desk.y, desk.width, half), 10, 18, rng);
    draw_patches(scene, cv::Rect(desk.x, c.y + kGap, desk.width, half), 35, 40, rng);
}

}  // namespace desk
