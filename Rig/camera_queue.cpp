#include "Rig/camera_queue.h"

#include <algorithm>

CameraQueue::CameraQueue(int buffers, SimClock::time_point start, SimClock::duration latency)
    : buffers_(static_cast<std::size_t>(std::max(buffers, 1))), start_(start), latency_(latency)
{
}

SimClock::time_point CameraQueue::next_capture() const
{
    // From the capture's number, so the rate does not drift with rounding.
    return start_ + seconds(static_cast<double>(next_) / kFps);
}

SimClock::time_point CameraQueue::next_arrival() const
{
    return (in_flight_.empty() ? next_capture() : in_flight_.front().at) + latency_;
}

void CameraQueue::run_until(SimClock::time_point now, const Pose& pose)
{
    for (SimClock::time_point at = next_capture(); at <= now; at = next_capture()) {
        ++next_;
        Capture capture{at, 0, 0};
        pose(at, capture.pan, capture.tilt);
        in_flight_.push_back(capture);
    }
    for (; !in_flight_.empty() && in_flight_.front().at + latency_ <= now; in_flight_.pop_front()) {
        if (queue_.size() == buffers_)
            ++dropped_;
        else
            queue_.push_back(in_flight_.front());
    }
}

bool CameraQueue::take_oldest(Capture& capture)
{
    if (queue_.empty()) return false;
    capture = queue_.front();
    queue_.pop_front();
    return true;
}
