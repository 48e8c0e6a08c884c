// The target's colour as the frames show it: a moving mean of the hue,
// saturation and value of its pixels, and their spread about that mean,
// over a time constant on the frames' own clock.
#pragma once

#include <opencv2/core.hpp>

// The share of a new sample that a moving mean over `time_constant` gives
// it `seconds` after the last. A gap in the frames (the target unseen, a
// stall) weighs no more than a frame at 10 fps would: a target seen again
// does not replace the memory.
double moving_weight(double seconds, double time_constant);

class TargetColour {
public:
    explicit TargetColour(double time_constant) : time_constant_(time_constant) {}

    // One frame's pixels, captured at `at` seconds: `hsv` the 8-bit HSV
    // frame, `target` non-zero on the target's pixels (at least one).
    void take(double at, const cv::Mat& hsv, const cv::Mat& target);

    bool known() const { return known_; }
    const cv::Vec3d& mean() const { return mean_; }
    // The standard deviation of the pixels about the moving mean: the
    // frames' own spread and how far they have moved from the mean lately.
    cv::Vec3d spread() const;

private:
    double time_constant_;
    bool known_ = false;
    double last_ = 0;
    cv::Vec3d mean_, square_;  // the mean, and the mean square about it
};
