#include "Rig/scene.h"

#include <iterator>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// Grid spacing in scene pixels, and the palette's hues (OpenCV 8-bit scale).
const int kGrid = 160;
const int kHues[] = {95, 105, 120, 135, 150, 160, 170};

cv::Scalar from_hsv(int h, int s, int v)
{
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(h, s, v));
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
    return cv::Scalar(c[0], c[1], c[2]);
}

cv::Scalar grey(int v) { return cv::Scalar(v, v, v); }

}  // namespace

cv::Mat make_scene(cv::Size size)
{
    // Fixed seed: every run, and every test, sees the same picture.
    cv::RNG rng(20240611);
    cv::Mat scene(size, CV_8UC3, grey(70));

    // Broad vertical bands of slate shades, so large moves stay visible too.
    for (int x = 0; x < size.width; x += kGrid * 2)
        cv::rectangle(scene, cv::Rect(x, 0, kGrid, size.height), grey(85), cv::FILLED);

    const int area = size.width * size.height;
    const int blobs = area / 12000;
    for (int i = 0; i < blobs; ++i) {
        const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const int hue = kHues[rng.uniform(0, static_cast<int>(std::size(kHues)))];
        const cv::Scalar colour = rng.uniform(0, 5) == 0
                                      ? grey(rng.uniform(20, 230))
                                      : from_hsv(hue, rng.uniform(90, 256), rng.uniform(80, 256));
        const int r = rng.uniform(8, 60);
        switch (rng.uniform(0, 3)) {
        case 0:
            cv::circle(scene, centre, r, colour, cv::FILLED, cv::LINE_AA);
            break;
        case 1:
            cv::ellipse(scene, centre, cv::Size(r, r / 2 + 4), rng.uniform(0, 180), 0, 360, colour,
                        cv::FILLED, cv::LINE_AA);
            break;
        default:
            cv::rectangle(scene, cv::Rect(centre.x - r / 2, centre.y - r / 2, r, r * 2 / 3 + 3),
                          colour, cv::FILLED, cv::LINE_AA);
            break;
        }
    }

    // Grid lines, and at each crossing its offset from the scene centre, so
    // a view tells where the camera points.
    const cv::Point centre(size.width / 2, size.height / 2);
    for (int x = centre.x % kGrid; x < size.width; x += kGrid)
        cv::line(scene, cv::Point(x, 0), cv::Point(x, size.height - 1), grey(200), 2);
    for (int y = centre.y % kGrid; y < size.height; y += kGrid)
        cv::line(scene, cv::Point(0, y), cv::Point(size.width - 1, y), grey(200), 2);
    for (int x = centre.x % kGrid; x < size.width; x += kGrid) {
        for (int y = centre.y % kGrid; y < size.height; y += kGrid) {
            const std::string label =
                std::to_string(x - centre.x) + "," + std::to_string(y - centre.y);
            cv::putText(scene, label, cv::Point(x + 5, y - 6), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                        grey(15), 3, cv::LINE_AA);
            cv::putText(scene, label, cv::Point(x + 5, y - 6), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                        grey(245), 1, cv::LINE_AA);
        }
    }

    // The centre, where the camera looks at pan 100, tilt 100.
    cv::circle(scene, centre, 14, grey(245), 2, cv::LINE_AA);
    cv::line(scene, centre - cv::Point(24, 0), centre + cv::Point(24, 0), grey(245), 2);
    cv::line(scene, centre - cv::Point(0, 24), centre + cv::Point(0, 24), grey(245), 2);
    return scene;
}
