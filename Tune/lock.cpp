/*
 * Fixes or releases a camera's automatic controls and turns the outcome into an exit status. Both
 * commands resolve the source to a device first and end in finish, which prints the settings and
 * any error. Locking alone streams frames beforehand, because the values to hold are the ones the
 * camera settles on.
 */
#include "Tune/lock.h"

#include <cstdio>
#include <memory>

#include "Common/camera_controls.h"
#include "Common/cameras.h"

namespace {

// About a second at 30 frames a second: a webcam's exposure loop has
// settled by then.
constexpr int kSettlingFrames = 30;

void print_settings(const std::string& device, const LockResult& result)
{
    for (const ControlSetting& s : result.set)
        std::printf("%s: %s=%d\n", device.c_str(), s.name.c_str(), s.value);
}

int finish(const std::string& device, const LockResult& result)
{
    // Comes before the test of ok, so a failure still lists whatever result.set holds.
    print_settings(device, result);
    if (result.ok) return 0;
    std::fprintf(stderr, "orvisto-tune: %s\n", result.error.c_str());
    return 1;
}

// Opens the camera as the tuner would and lets it run.
bool settle(const Source& source)
{
    // Local to settle, so this FrameSource is gone before run_lock calls lock_exposure.
    const std::unique_ptr<FrameSource> camera = opener(source)();
    if (!camera) return false;
    cv::Mat frame;
    for (int i = 0; i < kSettlingFrames; ++i)
        if (!camera->read(frame)) return false;
    return true;
}

}  // namespace

std::string camera_device_of(const Source& source)
{
    if (source.kind != Source::Kind::camera) return {};
    return source.path.empty() ? camera_node(source.index) : source.path;
}

int run_lock(const Source& source)
{
    const std::string device = camera_device_of(source);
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
