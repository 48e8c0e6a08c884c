/*
 * Accepts a picked pixel when a small square around it in the newest frame holds a pixel of the
 * band.
 */
#include "Follow/band_picker.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

bool BandPicker::pick(double x, double y)
{
    if (frame_.empty() || !std::isfinite(x) || !std::isfinite(y)) return false;
    const cv::Rect near(static_cast<int>(std::lround(x)) - kNearPx,
                        static_cast<int>(std::lround(y)) - kNearPx, 2 * kNearPx + 1,
                        2 * kNearPx + 1);
    // Clipped because a region outside the frame would make OpenCV throw: a pick at (1, 1) keeps 5
    // by 5 pixels.
    const cv::Rect inside = near & cv::Rect(0, 0, frame_.cols, frame_.rows);
    if (inside.empty()) return false;
    cv::Mat hsv;
    cv::cvtColor(frame_(inside), hsv, cv::COLOR_BGR2HSV);
    for (int r = 0; r < hsv.rows; ++r)
        for (int c = 0; c < hsv.cols; ++c)
            if (band_.contains(hsv.at<cv::Vec3b>(r, c))) {
                if (picked_) picked_({x, y});
                return true;
            }
    return false;
}
