// The follower's camera held still for the run: its automatic exposure and
// white balance let settle on the run's first frames, then locked until
// the run ends, so that only the room's light changes the target's colour.
#pragma once

#include <memory>
#include <string>

#include "Common/camera_lock.h"
#include "Common/frame_source.h"
#include "Follow/close_request.h"

// `device`: the camera's node, empty for a recording. None when there is
// nothing to hand back: a recording, a camera without those loops or with
// them off already, frames that stopped or a close request while settling.
// A camera that refuses is said in one line; the run goes on on its loops.
std::unique_ptr<CameraLock> lock_for_run(FrameSource& source, const std::string& device,
                                         const CloseRequest& close);
