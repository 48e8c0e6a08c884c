// Where the tracker's own locator, with its default band, finds the target.
#pragma once

#include <opencv2/core.hpp>

#include "Code/vision/locator.h"

inline cv::Point locate(const cv::Mat& frame)
{
    cv::Mat hsv, mask;
    traitement(frame, hsv, mask, 20, 30, 100, 255, 100, 255);
    int x = 0, y = 0;
    Position_moy(mask, &x, &y);
    return {x, y};
}
