#include "DevTools/Desk/desk_scene_settings.h"

#include <cstdlib>

#include "DevTools/Desk/desk_env.h"

namespace desk {

namespace {

const char* kMotionNames[] = {"still", "path", "fast", "step", "ramp", "sine", "occlude", "blink"};

}  // namespace

void SceneSettings::to_environment() const
{
    setenv(kDeskCameraVariable, std::to_string(camera).c_str(), 1);
    setenv(kDeskTargetVariable, kMotionNames[static_cast<int>(motion)], 1);
    setenv(kDeskAtVariable, std::to_string(at_s).c_str(), 1);
    setenv(kDeskFovVariable, std::to_string(fov_deg).c_str(), 1);
    setenv(kDeskTraceVariable, trace.c_str(), 1);
}

bool SceneSettings::from_environment(SceneSettings& s)
{
    const char* camera = std::getenv(kDeskCameraVariable);
    const char* motion = std::getenv(kDeskTargetVariable);
    if (!camera || !motion || !parse_motion(motion, s.motion)) return false;
    s.camera = std::atoi(camera);
    if (const char* at = std::getenv(kDeskAtVariable)) s.at_s = std::atof(at);
    if (const char* fov = std::getenv(kDeskFovVariable)) s.fov_deg = std::atof(fov);
    if (const char* trace = std::getenv(kDeskTraceVariable)) s.trace = trace;
    return true;
}

}  // namespace desk
