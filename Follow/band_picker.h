// The picker for a follower whose target is the whole band: a pixel picks
// it when the band shows within a few pixels of it in the newest frame.
#pragma once

#include <opencv2/core.hpp>

#include "Code/vision/band.h"
#include "Follow/target_picker.h"

class BandPicker : public TargetPicker {
public:
    static constexpr int kNearPx = 3;

    explicit BandPicker(const Band& band) : band_(band) {}

    // The frame that picks are made on, until the next.
    void show(const cv::Mat& frame) { frame_ = frame; }
    bool pick(double x, double y) override;

private:
    Band band_;
    cv::Mat frame_;
};
