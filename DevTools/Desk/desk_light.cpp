#include "DevTools/Desk/desk_light.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace desk {

namespace {

constexpr double kDaylightK = 5000, kLamplightK = 3000;
constexpr double kOffS = 0.1, kWarmS = 2;

// A black body's colour relative to 5000 K, green kept: its red and blue
// gains, coolest light last. Between two rows, linear in mireds.
struct WhitePoint {
    double kelvin, red, blue;
};
constexpr WhitePoint kWhitePoints[] = {{2500, 1.38, 0.52},
                                       {3000, 1.27, 0.66},
                                       {4000, 1.09, 0.86},
                                       {5000, 1.0, 1.0},
                                       {6500, 0.91, 1.14}};

double mired(double kelvin) { return 1e6 / kelvin; }

double progress(double t, double from, double span)
{
    return std::clamp((t - from) / span, 0.0, 1.0);
}

}  // namespace

bool parse_light(const std::string& word, LightEvent& light)
{
    for (LightEvent l : {LightEvent::none, LightEvent::off, LightEvent::warm, LightEvent::window})
        if (word == light_name(l)) {
            light = l;
            return true;
        }
    return false;
}

const char* light_name(LightEvent light)
{
    switch (light) {
    case LightEvent::none:
        return "none";
    case LightEvent::off:
        return "off";
    case LightEvent::warm:
        return "warm";
    case LightEvent::window:
        return "window";
    }
    return "none";
}

cv::Scalar tint_for(double kelvin)
{
    const WhitePoint* first = std::begin(kWhitePoints);
    const WhitePoint* last = std::end(kWhitePoints) - 1;
    kelvin = std::clamp(kelvin, first->kelvin, last->kelvin);
    const WhitePoint* above =
        std::find_if(first + 1, last, [&](const WhitePoint& w) { return w.kelvin >= kelvin; });
    const WhitePoint* below = above - 1;
    const double s =
        (mired(below->kelvin) - mired(kelvin)) / (mired(below->kelvin) - mired(above->kelvin));
    return cv::Scalar(below->blue + s * (above->blue - below->blue), 1,
                      below->red + s * (above->red - below->red));
}

DeskLight::DeskLight(LightEvent event, double at_s) : event_(event), at_s_(at_s) {}

double DeskLight::level(double t) const
{
    return event_ == LightEvent::off ? std::exp2(-progress(t, at_s_, kOffS)) : 1.0;
}

double DeskLight::colour_temperature_k(double t) const
{
    if (event_ != LightEvent::warm) return kDaylightK;
    return kDaylightK + (kLamplightK - kDaylightK) * progress(t, at_s_, kWarmS);
}

double DeskLight::scene_gain(double x, int width) const
{
    return event_ == LightEvent::window ? std::exp2(0.5 - x / width) : 1.0;
}

void DeskLight::light_scene(cv::Mat& scene) const
{
    if (event_ != LightEvent::window) return;
    cv::Mat gains(1, scene.cols, CV_32FC3);
    for (int x = 0; x < scene.cols; ++x)
        gains.at<cv::Vec3f>(x) = cv::Vec3f::all(static_cast<float>(scene_gain(x, scene.cols)));
    cv::Mat lit;
    scene.convertTo(lit, CV_32FC3);
    for (int y = 0; y < lit.rows; ++y) {
        cv::Mat row = lit.row(y);
        cv::multiply(row, gains, row);
    }
    lit.convertTo(scene, CV_8UC3);
}

void DeskLight::light_frame(double t, cv::Mat& frame) const
{
    if (event_ != LightEvent::off && event_ != LightEvent::warm) return;
    const cv::Scalar gains = tint_for(colour_temperature_k(t)) * level(t);
    if (gains == cv::Scalar(1, 1, 1, 0)) return;
    cv::multiply(frame, gains, frame);
}

}  // namespace desk
