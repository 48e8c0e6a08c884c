#include "DevTools/Webcam/exposure_loop.h"

#include <algorithm>
#include <cmath>

#include "DevTools/Webcam/formats.h"

namespace webcam {

namespace {

// exposure_time_absolute's step, as uvcvideo gives it.
constexpr double kShortestExposureS = 100e-6;
// The frame periods a UVC webcam falls back to as its exposure grows:
// 30, 15 and 7.5 frames a second.
constexpr double kFramePeriodsS[] = {1.0 / kFps, 2.0 / kFps, 4.0 / kFps};

double longest_exposure_s(const ExposureSettings& settings)
{
    // With the frame rate held, a frame cannot integrate longer than its period.
    return settings.dynamic_framerate ? kFramePeriodsS[2] : kFramePeriodsS[0];
}

}  // namespace

Exposure ExposureLoop::for_capture(const ExposureSettings& settings) const
{
    const double longest = longest_exposure_s(settings);
    if (!settings.automatic) return {std::clamp(settings.manual_s, kShortestExposureS, longest), 1};
    const double wanted_s = kReferenceExposureS * std::exp(log_brightness_);
    const double seconds = std::clamp(wanted_s, kShortestExposureS, longest);
    return {seconds, std::clamp(wanted_s / seconds, 1.0, kMaxGain)};
}

double ExposureLoop::frame_period_s(const ExposureSettings& settings) const
{
    if (!settings.dynamic_framerate) return kFramePeriodsS[0];
    const double exposure = for_capture(settings).seconds;
    for (const double period : kFramePeriodsS)
        if (exposure <= period * 1.0001) return period;
    return kFramePeriodsS[2];
}

void ExposureLoop::measured(const ExposureSettings& settings, double mean_luma, double elapsed_s)
{
    if (!settings.automatic || elapsed_s <= 0) return;
    // A first-order step in log exposure toward what makes the picture mid-grey.
    const double error = std::log(kTargetLuma / std::max(mean_luma, 1.0));
    log_brightness_ += (1 - std::exp(-elapsed_s / kTimeConstantS)) * error;
    const double lowest = std::log(kShortestExposureS / kReferenceExposureS),
                 highest = std::log(kFramePeriodsS[2] * kMaxGain / kReferenceExposureS);
    log_brightness_ = std::clamp(log_brightness_, lowest, highest);
}

}  // namespace webcam
