// The room's light on the desk's scene: a lamp switched off, daylight
// giving way to lamplight, or a window at one side. The picture is as the
// mount's camera would see it at its reference exposure with its white
// balance fixed at daylight: darker, warmer, or brighter toward the window.
#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace desk {

// none: the desk's even daylight; off: one stop darker over 0.1 s; warm:
// 5000 K to 3000 K over 2 s; window: a stop brighter from the scene's right
// edge to its left, from the start.
enum class LightEvent { none, off, warm, window };
bool parse_light(const std::string& word, LightEvent& light);
const char* light_name(LightEvent light);

class DeskLight {
public:
    // at_s: when off and warm begin.
    DeskLight(LightEvent event, double at_s);
    // off and warm begin at `at_s` instead: later, once the desk is told.
    void begin_at(double at_s) { at_s_ = at_s; }

    // The light t seconds in, relative to the desk's normal light, and its
    // colour temperature; the window's gain is the scene's own.
    double level(double t) const;
    double colour_temperature_k(double t) const;

    // The window's gain at scene column x of a scene `width` wide; 1
    // without a window.
    double scene_gain(double x, int width) const;
    // The window's gradient on the bare scene, once.
    void light_scene(cv::Mat& scene) const;
    // The level and the tint at t on a rendered BGR frame.
    void light_frame(double t, cv::Mat& frame) const;

private:
    LightEvent event_;
    double at_s_;
};

// BGR gains that give a light of `kelvin` as a camera balanced for 5000 K
// sees it: green kept, red up and blue down below 5000 K.
cv::Scalar tint_for(double kelvin);

}  // namespace desk
