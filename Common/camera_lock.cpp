/*
 * Finds a camera's device, lets its automatic loops settle, and keeps those that ran locked while
 * a CameraLock lives.
 */
#include "Common/camera_lock.h"

#include <utility>

#include "Common/cameras.h"

std::string camera_device_of(const Source& source)
{
    if (source.kind != Source::Kind::camera) return {};
    return source.path.empty() ? camera_node(source.index) : source.path;
}

bool let_settle(FrameSource& camera, const std::function<bool()>& stop)
{
    cv::Mat frame;
    for (int i = 0; i < kSettlingFrames; ++i)
        if (stop() || !camera.read(frame)) return false;
    return true;
}

// node_ must stay declared before locked_, whose initialiser reads it after the parameter has been
// moved from.
CameraLock::CameraLock(std::string node)
    : node_(std::move(node)), locked_(automatic_controls(node_))
{
    // With no loop running, this success stands.
    result_.ok = true;
    if (locked_any()) result_ = lock_exposure(node_, locked_);
}

CameraLock::~CameraLock()
{
    // A node that cannot be opened is a camera unplugged: its settings went
    // with it.
    if (locked_any()) unlock_exposure(node_, locked_);
}
