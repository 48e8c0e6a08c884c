// What --publish's commands make of the run: the law following (its own
// way), paused (nothing sent), or the mount steered to angles asked until
// `resume`. The loop asks it, each frame, who sends and from which pose.
#pragma once

#include <optional>
#include <string>

#include "Follow/command_source.h"
#include "Follow/follow_state.h"
#include "Follow/follower.h"
#include "Follow/manual_drive.h"
#include "Follow/target_picker.h"

class OutsideControl : public CommandTaker {
public:
    OutsideControl(const FollowSettings& settings, TargetPicker& picker)
        : settings_(settings), picker_(picker)
    {
    }

    // Status is the stream's to answer: it knows the clients.
    std::optional<std::string> obey(const Command& command) override;

    // Whether the manual drive has the servos, and not the law: the law's
    // reckoning of the pose is then out of date.
    bool driving() const { return drive_.has_value() || wanted_.has_value(); }
    // Whether anything is to be sent now.
    bool paused() const { return paused_; }
    FollowState state(FollowState law) const;

    // The manual drive's message at `now`, taking over from servos that
    // stand at `standing` (the law's reckoning) on its first.
    std::optional<LineWriter::Message> take(double now, Pose standing);
    Pose pose_at(double t, Pose law) const { return drive_ ? drive_->pose_at(t) : law; }
    // After a resume from the manual drive: where it left the servos, for
    // the law to start from. Once.
    std::optional<WholePose> handed_back();

private:
    FollowSettings settings_;
    TargetPicker& picker_;
    bool paused_ = false;
    std::optional<Pose> wanted_;  // asked, not yet taken over
    std::optional<ManualDrive> drive_;
    std::optional<WholePose> handed_back_;
};
