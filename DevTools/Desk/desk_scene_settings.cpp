/*
 * Carries the scene's settings from the desk to the processes of the command as environment
 * variables. to_environment() writes all five as text before the fork, and from_environment()
 * reads them back in the process that opens the camera.
 */
#include "DevTools/Desk/desk_scene_settings.h"

#include <cstdlib>

namespace desk {

namespace {

// Indexed by the value of Motion, so the order has to follow that enumeration.
const char* kMotionNames[] = {"still", "path", "fast", "step", "ramp", "sine", "occlude", "blink"};

}  // namespace

void SceneSettings::to_environment() const
{
    setenv("ORVISTO_DESK_CAMERA", std::to_string(camera).c_str(), 1);
    setenv("ORVISTO_DESK_TARGET", kMotionNames[static_cast<int>(motion)], 1);
    setenv("ORVISTO_DESK_AT", std::to_string(at_s).c_str(), 1);
    setenv("ORVISTO_DESK_FOV", std::to_string(fov_deg).c_str(), 1);
    setenv("ORVISTO_DESK_TRACE", trace.c_str(), 1);
}

bool SceneSettings::from_environment(SceneSettings& s)
{
    const char* camera = std::getenv("ORVISTO_DESK_CAMERA");
    const char* motion = std::getenv("ORVISTO_DESK_TARGET");
    // Camera and motion are required; the other settings keep their defaults when their variable
    // is absent.
    if (!camera || !motion || !parse_motion(motion, s.motion)) return false;
    s.camera = std::atoi(camera);
    if (const char* at = std::getenv("ORVISTO_DESK_AT")) s.at_s = std::atof(at);
    if (const char* fov = std::getenv("ORVISTO_DESK_FOV")) s.fov_deg = std::atof(fov);
    if (const char* trace = std::getenv("ORVISTO_DESK_TRACE")) s.trace = trace;
    return true;
}

}  // namespace desk
