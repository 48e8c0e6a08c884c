// A camera's sensor as a real room shows it: the scene's picture exposed
// for the capture's time at its gain, its noise, its white balance gains,
// and the exposure and white balance loops that each frame moves, each
// part there when its effect was asked for.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

#include "DevTools/Webcam/camera_effects.h"
#include "DevTools/Webcam/exposure_loop.h"
#include "DevTools/Webcam/picture.h"
#include "DevTools/Webcam/sensor_noise.h"
#include "DevTools/Webcam/white_balance_loop.h"

namespace webcam {

// What the camera's controls ask of a capture.
struct CaptureSettings {
    ExposureSettings exposure;
    bool auto_white_balance = true;
};

class SensorModel : public Development {
public:
    SensorModel(const CameraEffects& effects, uint64_t seed) : effects_(effects), noise_(seed) {}

    // A capture begins `seconds` into the stream, with these settings.
    void begin_capture(const CaptureSettings& settings, double seconds);
    double exposure_s() const override;
    void develop(const cv::Mat& picture, cv::Mat& frame) override;
    // From this capture to the next.
    double frame_period_s() const;

private:
    Exposure exposure() const;

    const CameraEffects effects_;
    CaptureSettings settings_;
    double seconds_ = 0, last_developed_s_ = -1;
    ExposureLoop exposure_loop_;
    WhiteBalanceLoop white_balance_;
    SensorNoise noise_;
    cv::Mat light_;
};

}  // namespace webcam
