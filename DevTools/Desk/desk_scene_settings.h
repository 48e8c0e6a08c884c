// What the desk tells the mount's camera through the environment: which
// camera it is, the target's motion, the field of view, the room's effects
// on the scene and the trace.
#pragma once

#include <string>

#include "DevTools/Desk/desk_light.h"
#include "DevTools/Desk/desk_target.h"

namespace desk {

struct SceneSettings {
    static constexpr double kRigFovDeg = 60;
    int camera = 1;  // the laptop layout's USB webcam, /dev/video2
    Motion motion = Motion::still;
    double at_s = 3.0;
    double fov_deg = kRigFovDeg;
    std::string trace;        // empty: none
    bool distractor = false;  // the sticky note
    bool background = false;  // hues near the target's
    bool blur = false;        // the picture averaged over its exposure
    LightEvent light = LightEvent::none;
    double light_at_s = 5.0;

    // Into the environment the command inherits, and back.
    void to_environment() const;
    static bool from_environment(SceneSettings& settings);
};

// The trace's first line.
constexpr char kTraceHeader[] =
    "time_s,target_pan,target_tilt,pan,tilt,err_x_px,err_y_px,seen,messages,"
    "distractor_x_px,distractor_y_px,target_radius_px,visible_share,exposure_s,events_s\n";

}  // namespace desk
