#include "DevTools/Webcam/scene_hook.h"

#include <atomic>

namespace webcam {

namespace {

// Constant-initialised: a constructor that registers before this file's
// own initialisers ran still finds it in place.
std::atomic<SceneHook> g_hook{nullptr};

}  // namespace

void set_scene_hook(SceneHook hook) { g_hook = hook; }

std::unique_ptr<Scene> hooked_scene(int camera)
{
    const SceneHook hook = g_hook;
    return hook ? hook(camera) : nullptr;
}

}  // namespace webcam
