/*
 * Carries the scene settings from the desk to the process that renders the camera, one environment
 * variable per field. to_environment writes them all before the command starts; from_environment
 * reads them back over the caller's defaults.
 */
#include "DevTools/Desk/desk_scene_settings.h"

#include <cstdlib>
#include <string>

#include "DevTools/Desk/desk_env.h"

namespace desk {

namespace {

// Indexed by the Motion value, so the order here must follow the enum's.
const char* kMotionNames[] = {"still",   "path",  "fast",     "step", "ramp",    "sine",
                              "occlude", "blink", "approach", "half", "parabola"};

void set_flag(const char* name, bool on) { setenv(name, on ? "1" : "0", 1); }

bool flag(const char* name)
{
    // Unset, empty or anything but exactly "1" counts as off.
    const char* v = std::getenv(name);
    return v && std::string(v) == "1";
}

}  // namespace

void SceneSettings::to_environment() const
{
    setenv(kDeskCameraVariable, std::to_string(camera).c_str(), 1);
    setenv(kDeskTargetVariable, kMotionNames[static_cast<int>(motion)], 1);
    // std::to_string keeps six decimals, so 3.0 travels as "3.000000" and anything finer is lost.
    setenv(kDeskAtVariable, std::to_string(at_s).c_str(), 1);
    setenv(kDeskFovVariable, std::to_string(fov_deg).c_str(), 1);
    setenv(kDeskTraceVariable, trace.c_str(), 1);
    set_flag(kDeskDistractorVariable, distractor);
    set_flag(kDeskBackgroundVariable, background);
    set_flag(kDeskBlurVariable, blur);
    setenv(kDeskLightVariable, light_name(light), 1);
    setenv(kDeskLightAtVariable, std::to_string(light_at_s).c_str(), 1);
}

bool SceneSettings::from_environment(SceneSettings& s)
{
    const char* camera = std::getenv(kDeskCameraVariable);
    const char* motion = std::getenv(kDeskTargetVariable);
    // The camera and a known motion are required. Without them the desk's settings count as
    // absent, whatever else is set.
    if (!camera || !motion || !parse_motion(motion, s.motion)) return false;
    s.camera = std::atoi(camera);
    // A missing number leaves the field as the caller had it, whereas a missing flag below turns
    // its field off.
    if (const char* at = std::getenv(kDeskAtVariable)) s.at_s = std::atof(at);
    if (const char* fov = std::getenv(kDeskFovVariable)) s.fov_deg = std::atof(fov);
    if (const char* trace = std::getenv(kDeskTraceVariable)) s.trace = trace;
    s.distractor = flag(kDeskDistractorVariable);
    s.background = flag(kDeskBackgroundVariable);
    s.blur = flag(kDeskBlurVariable);
    if (const char* light = std::getenv(kDeskLightVariable)) parse_light(light, s.light);
    if (const char* at = std::getenv(kDeskLightAtVariable)) s.light_at_s = std::atof(at);
    return true;
}

}  // namespace desk
