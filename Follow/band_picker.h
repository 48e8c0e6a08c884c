// The picker behind the socket's `pick X Y`: a pixel picks a target when the
// band shows within a few pixels of it in the newest frame, and the region
// there is then the target, as a click on the window makes it.
#pragma once

#include <functional>

#include <opencv2/core.hpp>

#include "Code/vision/band.h"
#include "Follow/target_picker.h"

class BandPicker : public TargetPicker {
public:
    static constexpr int kNearPx = 3;

    using Picked = std::function<void(cv::Point2d)>;
    BandPicker(const Band& band, Picked picked) : band_(band), picked_(std::move(picked)) {}

    // The frame that picks are made on, until the next.
    void show(const cv::Mat& frame) { frame_ = frame; }
    bool pick(double x, double y) override;

private:
    Band band_;
    Picked picked_;
    cv::Mat frame_;
};
