// A webcam sensor's noise: shot noise, whose variance grows with the
// signal, and read noise, both scaled by the analogue gain; a fresh draw
// for every frame.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace webcam {

class SensorNoise {
public:
    // Variance in 8-bit levels at unit gain: kShot × signal + kRead. About
    // 35 dB of signal to noise on mid-grey (118) at the reference exposure.
    static constexpr double kShot = 0.032, kRead = 0.6;

    explicit SensorNoise(uint64_t seed) : random_(seed) {}
    // Adds one frame's noise to `light` (CV_32FC3, 8-bit levels before the
    // clip) taken at analogue gain `gain`.
    void add(cv::Mat& light, double gain);

private:
    cv::RNG random_;
    cv::Mat normal_;
};

}  // namespace webcam
