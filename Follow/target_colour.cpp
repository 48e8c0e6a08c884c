#include "Follow/target_colour.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLongestStep = 0.1;  // seconds

}  // namespace

double moving_weight(double seconds, double time_constant)
{
    return 1 - std::exp(-std::clamp(seconds, 0.0, kLongestStep) / time_constant);
}

void TargetColour::take(double at, const cv::Mat& hsv, const cv::Mat& target)
{
    cv::Scalar frame_mean, frame_deviation;
    cv::meanStdDev(hsv, frame_mean, frame_deviation, target);
    const double w = known_ ? moving_weight(at - last_, time_constant_) : 1;
    for (int c = 0; c < 3; ++c) {
        const double away = frame_mean[c] - (known_ ? mean_[c] : frame_mean[c]);
        const double square = frame_deviation[c] * frame_deviation[c] + away * away;
        mean_[c] += w * (frame_mean[c] - mean_[c]);
        square_[c] += w * (square - square_[c]);
    }
    known_ = true;
    last_ = at;
}

cv::Vec3d TargetColour::spread() const
{
    return {std::sqrt(square_[0]), std::sqrt(square_[1]), std::sqrt(square_[2])};
}
