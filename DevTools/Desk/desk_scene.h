// The mount's camera on orvisto-desk: the simulated scene, rendered at each
// capture where the desk's servos stand at that instant, its target moving
// as the desk was told; one trace row per capture.
#pragma once

#include <memory>

#include "DevTools/Webcam/picture.h"

namespace desk {

// The scene of camera `camera` (its index in the layout) when the desk runs
// this process and that camera is the mount's; null otherwise. The
// emulation's scene hook, in the desk's variant of its preload.
std::unique_ptr<webcam::Scene> mount_camera_scene(int camera);

}  // namespace desk
