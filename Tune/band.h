// An HSV band: the six inclusive bounds the locator's threshold set holds.
#pragma once

#include <string>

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
    bool contains(const cv::Vec3b& hsv) const;
};

// The band the tracker's frame loop uses: its yellow target.
constexpr Band kBuiltInBand = {20, 30, 100, 255, 100, 255};

// "LowH HighH LowS HighS LowV HighV".
std::string to_text(const Band& band);

// The smallest band holding both.
Band merged(const Band& a, const Band& b);
