/*
 * Simulates a camera's bounded buffer: run_until() captures each frame that has fallen due, and
 * take_oldest() hands them out first in, first out.
 */
#include "Sim/rig/camera_queue.h"

#include <algorithm>

CameraQueue::CameraQueue(int buffers, SimClock::time_point start)
    : buffers_(static_cast<std::size_t>(std::max(buffers, 1))), start_(start)
{
}

SimClock::time_point CameraQueue::next_capture() const
{
    // From the capture's number, so the rate does not drift with rounding.
    return start_ + seconds(next_ / kFps);
}

void CameraQueue::run_until(SimClock::time_point now, const Pose& pose)
{
    for (SimClock::time_point at = next_capture(); at <= now; at = next_capture()) {
        ++next_;
        // With all buffers full the new capture is lost, not the oldest; its number is still used
        // up.
        if (queue_.size() == buffers_) {
            ++dropped_;
            continue;
        }
        Capture capture{at, 0, 0};
        pose(at, capture.pan, capture.tilt);
        queue_.push_back(capture);
    }
}

bool CameraQueue::take_oldest(Capture& capture)
{
    if (queue_.empty()) return false;
    capture = queue_.front();
    queue_.pop_front();
    return true;
}
