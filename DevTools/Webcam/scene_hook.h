// Where a tool built around the emulation gives a camera a scene of its own
// (orvisto-desk: the mount's camera, which sees where the desk's servos
// stand). The tool links its own variant of the preload library, whose
// constructor registers the hook; the plain library has none, and every
// camera that shows no --picture looks at the simulated scene.
#pragma once

#include <memory>

#include "DevTools/Webcam/picture.h"

namespace webcam {

// The scene of camera `camera` (its index in the layout), or null to leave
// that camera to the emulation.
using SceneHook = std::unique_ptr<Scene> (*)(int camera);

// Before the first capture: the library's constructor is the place.
void set_scene_hook(SceneHook hook);

// The hook's scene for the camera; null without a hook.
std::unique_ptr<Scene> hooked_scene(int camera);

}  // namespace webcam
