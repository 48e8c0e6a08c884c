// An HSV band: the six inclusive bounds of the locator's threshold, on
// OpenCV's 8-bit HSV scale (hue 0 to 179).
#pragma once

#include <opencv2/core.hpp>

struct Band {
    int LowH, HighH, LowS, HighS, LowV, HighV;

    bool operator==(const Band& o) const
    {
        return LowH == o.LowH && HighH == o.HighH && LowS == o.LowS && HighS == o.HighS
               && LowV == o.LowV && HighV == o.HighV;
    }
    bool operator!=(const Band& o) const { return !(*this == o); }

    // Whether an 8-bit HSV pixel lies inside, bounds included.
    bool contains(const cv::Vec3b& hsv) const
    {
        return LowH <= hsv[0] && hsv[0] <= HighH && LowS <= hsv[1] && hsv[1] <= HighS
               && LowV <= hsv[2] && hsv[2] <= HighV;
    }
};

// The top of the 8-bit hue scale: half of 360 degrees, less one.
constexpr int kHueTop = 179;

// The band the tracker's frame loop finds its yellow target with.
constexpr Band kBuiltInBand = {20, 30, 100, 255, 100, 255};
