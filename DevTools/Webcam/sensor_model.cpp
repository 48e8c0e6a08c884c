/*
 * Turns the scene's picture into the frame a sensor would deliver, one capture at a time.
 * begin_capture stores the settings and time that the other methods then read, so it comes first.
 * develop applies the loops' present exposure and gains, then feeds the finished frame's channel
 * means back to them, so a frame influences only later ones.
 */
#include "DevTools/Webcam/sensor_model.h"

#include "DevTools/Webcam/formats.h"

namespace webcam {

namespace {

double mean_luma(const cv::Scalar& bgr) { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; }

}  // namespace

void SensorModel::begin_capture(const CaptureSettings& settings, double seconds)
{
    settings_ = settings;
    seconds_ = seconds;
}

Exposure SensorModel::exposure() const
{
    return effects_.exposure_model ? exposure_loop_.for_capture(settings_.exposure) : Exposure{};
}

double SensorModel::exposure_s() const { return exposure().seconds; }

double SensorModel::frame_period_s() const
{
    return effects_.exposure_model ? exposure_loop_.frame_period_s(settings_.exposure) : 1.0 / kFps;
}

void SensorModel::develop(const cv::Mat& picture, cv::Mat& frame)
{
    // In linear light: the picture is what the reference exposure collects.
    const Exposure e = exposure();
    picture.convertTo(light_, CV_32FC3, e.seconds / kReferenceExposureS * e.gain);
    if (effects_.noise) noise_.add(light_, e.gain);
    if (effects_.awb_model) cv::multiply(light_, white_balance_.gains(), light_);
    light_.convertTo(frame, CV_8UC3);

    // The first frame has no predecessor (-1), so its elapsed time is 0, at which the white
    // balance gains stay put.
    const double elapsed = last_developed_s_ < 0 ? 0 : seconds_ - last_developed_s_;
    last_developed_s_ = seconds_;
    const cv::Scalar means = cv::mean(frame);
    if (effects_.exposure_model)
        exposure_loop_.measured(settings_.exposure, mean_luma(means), elapsed);
    if (effects_.awb_model) white_balance_.measured(settings_.auto_white_balance, means, elapsed);
}

}  // namespace webcam
