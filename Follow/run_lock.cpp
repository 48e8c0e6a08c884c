/*
 * Locks the camera once its frames have settled; the lock lasts as long as the returned pointer.
 */
#include "Follow/run_lock.h"

#include <cstdio>

std::unique_ptr<CameraLock> lock_for_run(FrameSource& source, const std::string& device,
                                         const CloseRequest& close)
{
    if (device.empty() || !let_settle(source, close)) return nullptr;
    auto lock = std::make_unique<CameraLock>(device);
    if (!lock->result().ok)
        std::fprintf(stderr, "orvisto-follow: %s; the camera keeps its automatic loops\n",
                     lock->result().error.c_str());
    // Tested apart from the result, so a partly successful lock is still kept.
    if (!lock->locked_any()) return nullptr;
    return lock;
}
