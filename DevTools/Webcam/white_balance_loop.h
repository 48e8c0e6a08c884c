// A webcam's auto white balance: per-channel gains that drift toward a grey
// world (the picture's mean blue, green and red equal) while
// white_balance_automatic is on, and hold where they are while it is off.
#pragma once

#include <opencv2/core.hpp>

namespace webcam {

class WhiteBalanceLoop {
public:
    // About a second to settle: three time constants.
    static constexpr double kTimeConstantS = 0.33;

    // Blue, green and red gains; green stays 1.
    const cv::Scalar& gains() const { return gains_; }
    // A frame balanced with gains() had these channel means, `elapsed_s`
    // after the one before.
    void measured(bool automatic, const cv::Scalar& means, double elapsed_s);

private:
    cv::Scalar gains_{1, 1, 1};
};

}  // namespace webcam
