// The tracker's locator on one frame: where the target is, if anywhere.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "Code/vision/band.h"
#include "Follow/follower.h"

struct FrameSeen {
    int x, y;  // the centroid, INT_MIN in both without a target (as the overlay takes it)
    std::optional<Follower::Seen> offset;  // from the frame's centre
    // The locator's HSV frame and the target's pixels (non-zero), empty
    // without a target; valid until the next frame is located.
    cv::Mat hsv{}, target{};
};

FrameSeen locate_target(const cv::Mat& frame, const Band& band);
