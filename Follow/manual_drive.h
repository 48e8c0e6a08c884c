// The mount steered from outside (--publish's look and home): toward the
// angles asked, through a line writer and the slew limit as the law's own
// commands go, with the pose reckoned from what it sent.
#pragma once

#include <optional>

#include "Follow/follower.h"
#include "Follow/line_writer.h"
#include "Follow/pose.h"
#include "Follow/pose_history.h"

class ManualDrive {
public:
    // The servos stand at `standing` as it takes over.
    ManualDrive(const FollowSettings& settings, Pose standing);

    void look(Pose wanted) { wanted_ = wanted; }
    // The message to write at `now`, if one is due and the line is free.
    std::optional<LineWriter::Message> take(double now);

    Pose pose_at(double t) const { return history_.at(t); }
    // The angles last sent, or where the servos stood at the start.
    WholePose commanded() const;

private:
    FollowSettings s_;
    PoseHistory history_;
    LineWriter writer_;  // no start: the first angles always go out
    Pose standing_, wanted_;
};
