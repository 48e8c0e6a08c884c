/*
 * Turns the chosen effects into launcher options, or into environment variables that
 * from_environment reads back.
 */
#include "DevTools/Webcam/camera_effects.h"

#include <cstdlib>
#include <cstring>

#include "DevTools/Webcam/webcam_env.h"

namespace webcam {

namespace {

bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    // Only exactly "1" switches an effect on: unset, "0" or "true" leave it off.
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

std::vector<std::string> CameraEffects::launcher_options() const
{
    std::vector<std::string> options;
    if (noise) options.emplace_back("--noise");
    if (exposure_model) options.emplace_back("--exposure-model");
    if (awb_model) options.emplace_back("--awb-model");
    return options;
}

void CameraEffects::to_environment() const
{
    // The final 1 replaces an inherited value, so an earlier "1" cannot outlast a switched-off
    // effect.
    setenv(kNoiseVariable, noise ? "1" : "", 1);
    setenv(kExposureModelVariable, exposure_model ? "1" : "", 1);
    setenv(kAwbModelVariable, awb_model ? "1" : "", 1);
}

CameraEffects CameraEffects::from_environment()
{
    // Filled by position, so the order must match the struct's fields.
    return {set_in_environment(kNoiseVariable), set_in_environment(kExposureModelVariable),
            set_in_environment(kAwbModelVariable)};
}

}  // namespace webcam
