// What the tests hold in front of the emulated webcams: four colours none of
// which is in the tracker's band, with a grey ramp across them, at the
// cameras' own 640 x 480.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace webcam_test {

inline const cv::Rect kQuadrants[4] = {
    {0, 0, 320, 240}, {320, 0, 320, 240}, {0, 240, 320, 240}, {320, 240, 320, 240}};
inline const cv::Scalar kColours[4] = {{200, 70, 40}, {60, 60, 200}, {70, 170, 60}, {180, 60, 170}};

inline cv::Mat test_picture()
{
    cv::Mat picture(480, 640, CV_8UC3);
    for (int q = 0; q < 4; ++q) picture(kQuadrants[q]).setTo(kColours[q]);
    for (int x = 0; x < picture.cols; x += 40)
        cv::rectangle(picture, {x, 200}, {x + 19, 279}, cv::Scalar::all(x * 255 / picture.cols),
                      cv::FILLED);
    return picture;
}

// Mean absolute difference per channel of two pictures outside `skip`.
inline double mean_difference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& skip)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    cv::Mat mask(a.size(), CV_8U, cv::Scalar(255));
    mask(skip).setTo(0);
    const cv::Scalar mean = cv::mean(diff, mask);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

}  // namespace webcam_test
