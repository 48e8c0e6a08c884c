#include "DevTools/Webcam/white_balance_loop.h"

#include <algorithm>
#include <cmath>

namespace webcam {

namespace {

constexpr double kLowestGain = 0.25, kHighestGain = 4;

}  // namespace

void WhiteBalanceLoop::measured(bool automatic, const cv::Scalar& means, double elapsed_s)
{
    if (!automatic || elapsed_s <= 0 || means[1] < 1) return;
    const double step = 1 - std::exp(-elapsed_s / kTimeConstantS);
    for (const int c : {0, 2}) {
        if (means[c] < 1) continue;
        // In log gain, so that a cast toward blue and one toward red settle alike.
        const double error = std::log(means[1] / means[c]);
        gains_[c] = std::clamp(gains_[c] * std::exp(step * error), kLowestGain, kHighestGain);
    }
}

}  // namespace webcam
