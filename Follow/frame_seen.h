// Where the follower sees its target in one frame, if anywhere: the band's
// regions, and the one chosen as the target.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "Code/vision/band.h"
#include "Follow/blobs.h"
#include "Follow/follower.h"
#include "Follow/target_choice.h"

struct FrameSeen {
    int x, y;  // the centroid, INT_MIN in both without a target (as the overlay takes it)
    std::optional<Follower::Seen> offset;  // from the frame's centre
    // The locator's HSV frame and the target's pixels (non-zero), empty
    // without a target; valid until the next frame is located.
    cv::Mat hsv{}, target{};
};

// The tracker's locator on the frame: the centroid of every pixel in the
// band, as the tracker sees its target.
FrameSeen locate_target(const cv::Mat& frame, const Band& band);

// The regions of the band in the frame, from the tracker's mask.
std::vector<Blob> band_regions(const cv::Mat& frame, const Band& band);

// The chosen region as the law and the marks take it, with the last
// band_regions' pixels.
FrameSeen seen_of(const std::optional<Chosen>& chosen, cv::Size frame);

// The law's expectation in the frame's pixels.
std::optional<Expected> expected_in(const std::optional<Follower::Expected>& expected,
                                    cv::Size frame);
