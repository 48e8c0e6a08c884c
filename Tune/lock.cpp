/*
 * Turns a camera's lock or unlock request into printed settings and an exit status. Both entry
 * points resolve the source to a device name first and end in the same report; only locking
 * streams from the camera beforehand.
 */
#include "Tune/lock.h"

#include <cstdio>
#include <memory>

#include "Common/camera_controls.h"
#include "Common/camera_lock.h"

namespace {

void print_settings(const std::string& device, const LockResult& result)
{
    for (const ControlSetting& s : result.set)
        std::printf("%s: %s=%d\n", device.c_str(), s.name.c_str(), s.value);
}

// Prints what was set before looking at ok, so settings changed ahead of a failure still show.
int finish(const std::string& device, const LockResult& result)
{
    print_settings(device, result);
    if (result.ok) return 0;
    std::fprintf(stderr, "orvisto-tune: %s\n", result.error.c_str());
    return 1;
}

// Opens the camera as the tuner would and lets it run.
bool settle(const Source& source)
{
    // Owned here, so the camera object is destroyed on return, before run_lock passes the device
    // name to lock_exposure.
    const std::unique_ptr<FrameSource> camera = opener(source)();
    return camera && let_settle(*camera);
}

}  // namespace

int run_lock(const Source& source)
{
    const std::string device = camera_device_of(source);
    // The order matters: without a device name, nothing is opened.
    if (device.empty() || !settle(source)) {
        std::fprintf(stderr, "orvisto-tune: cannot open %s\n", describe(source).c_str());
        return 1;
    }
    return finish(device, lock_exposure(device));
}

int run_unlock(const Source& source)
{
    const std::string device = camera_device_of(source);
    if (device.empty()) {
        std::fprintf(stderr, "orvisto-tune: cannot open %s\n", describe(source).c_str());
        return 1;
    }
    return finish(device, unlock_exposure(device));
}
