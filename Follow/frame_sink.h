// Where the loop hands each frame once it is dealt with: the window or the
// terminal's status line, and the trace.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "Follow/follow_state.h"
#include "Follow/frame_seen.h"
#include "Follow/line_writer.h"
#include "Follow/pose.h"
#include "Follow/status_line.h"

struct FrameReport {
    const cv::Mat& frame;
    double captured, now;  // seconds from the loop's start
    double monotonic;      // the capture on the source's clock (a camera's: CLOCK_MONOTONIC), s
    double wall;           // and on the wall clock, Unix seconds
    const FrameSeen& seen;
    Pose at_capture;  // the servos' pose then, as the follower reckons it
    const std::optional<LineWriter::Message>& sent;
    std::optional<Pose> bearing;  // the target's, when seen
    FollowState state;
    const StatusLine& status;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // False once the user asked to close here (the window's close, a key).
    virtual bool take(const FrameReport& report) = 0;
};
