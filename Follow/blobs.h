// The band's regions in a frame: each connected patch of the locator's mask,
// so that the follower can tell its target from a look-alike beside it.
#pragma once

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

struct Blob {
    cv::Point2d centroid;  // to a fraction of a pixel, as the follower's offset
    int area;              // pixels
    cv::Rect box;

    // Half the box's longer side: how far from its centroid the region may
    // reach, streaked or cut.
    double reach() const { return 0.5 * std::max(box.width, box.height); }
};

// Patches smaller than this are noise in the band, not a region.
constexpr int kMinBlobArea = 6;

// The mask's 8-connected regions of at least kMinBlobArea pixels, largest
// first.
std::vector<Blob> find_blobs(const cv::Mat& mask);
