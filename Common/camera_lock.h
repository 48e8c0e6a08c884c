// A camera's automatic exposure and white balance, fixed where they
// settled: once for good (orvisto-tune --lock), or for as long as a program
// runs and handed back at its end (the follower).
#pragma once

#include <functional>
#include <string>

#include "Common/camera_controls.h"
#include "Common/frame_source.h"
#include "Common/source.h"

// The device behind a camera source: its path, or the node of its number;
// empty when there is none.
std::string camera_device_of(const Source& source);

// About a second at 30 frames a second: a webcam's exposure loop has
// settled by then.
constexpr int kSettlingFrames = 30;

// Reads kSettlingFrames frames off `camera` for its loops to settle; false
// when the frames stop coming or `stop` asks first.
bool let_settle(
    FrameSource& camera, const std::function<bool()>& stop = [] { return false; });

// The loops that ran on a camera, locked for this object's life and turned
// back on at its end. A camera whose node has gone is left alone then.
class CameraLock {
public:
    // Locks those of `node`'s automatic loops that run; none ran (a camera
    // without them, or one already locked): nothing to do, nothing to undo.
    explicit CameraLock(std::string node);
    ~CameraLock();
    CameraLock(const CameraLock&) = delete;
    CameraLock& operator=(const CameraLock&) = delete;

    // What the lock set, and whether it could: a camera that refused keeps
    // its loops, or some of them.
    const LockResult& result() const { return result_; }
    // Whether any loop ran to be locked.
    bool locked_any() const { return locked_.exposure || locked_.white_balance; }

private:
    std::string node_;
    AutomaticControls locked_;
    LockResult result_;
};
