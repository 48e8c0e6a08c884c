// The desk's variant of the webcam emulation's preload: the emulation's
// stand-ins, and the mount camera's scene registered as its scene hook when
// the library loads, before the command's first capture.
#include "DevTools/Desk/desk_scene.h"
#include "DevTools/Webcam/scene_hook.h"

namespace {

__attribute__((constructor)) void register_mount_camera_scene()
{
    webcam::set_scene_hook(desk::mount_camera_scene);
}

}  // namespace
