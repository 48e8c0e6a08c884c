// The capture queue of a camera driver such as V4L2's: a fixed number of
// buffers filled at the camera's frame rate. A capture goes into a free
// buffer; while every buffer is full, captures are dropped. A read takes the
// oldest buffer and frees it. So a slow reader gets old frames. Like a USB
// webcam's, a frame reaches the queue some time after its capture (the
// sensor's readout, the transfer): it takes a buffer, or is dropped, then.
#pragma once

#include <deque>
#include <functional>

#include "Rig/sim_clock.h"

// What the camera saw at one capture: when, and where the servos stood.
struct Capture {
    SimClock::time_point at;
    double pan, tilt;
};

class CameraQueue {
public:
    static constexpr double kFps = 30;
    // Where the servos stand at a capture time, asked in time order.
    using Pose = std::function<void(SimClock::time_point, double& pan, double& tilt)>;

    // buffers: at least 1; the first capture happens at `start`; each
    // reaches the queue `latency` after it is captured.
    CameraQueue(int buffers, SimClock::time_point start, SimClock::duration latency = {});

    // Runs every capture due up to and including `now`.
    void run_until(SimClock::time_point now, const Pose& pose);
    // The oldest queued capture, taken off the queue; false when none.
    bool take_oldest(Capture& capture);
    // When the next capture will happen.
    SimClock::time_point next_capture() const;
    // When the next frame will reach the queue.
    SimClock::time_point next_arrival() const;

    int queued() const { return static_cast<int>(queue_.size()); }
    long dropped() const { return dropped_; }

private:
    std::size_t buffers_;
    SimClock::time_point start_;
    long next_ = 0;  // number of the next capture, from 0 at start_
    SimClock::duration latency_;
    std::deque<Capture> in_flight_;  // captured, not yet in the queue
    std::deque<Capture> queue_;
    long dropped_ = 0;
};
