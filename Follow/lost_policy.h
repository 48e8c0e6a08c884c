// What the mount does without its target. A frame without it moves nothing;
// once it has been gone `hold` seconds, the policy applies: stay, go to the
// rest pose, or sweep the servo range slowly until it is seen again.
#pragma once

#include <optional>
#include <string>

#include "Follow/pose.h"

enum class LostMode { hold, home, sweep };

// "hold", "home", "sweep"; false for any other name.
bool lost_mode_named(const std::string& name, LostMode& mode);

class LostPolicy {
public:
    // The sweep's pan speed, and how far tilt steps at each end of a pan pass.
    static constexpr double kSweepSpeed = 20;  // degrees a second
    static constexpr double kSweepRow = 20;    // degrees

    LostPolicy(LostMode mode, double hold) : mode_(mode), hold_(hold) {}

    // Whether the target is in the frame handled at `now` (seconds), and
    // the angles last commanded. The angles to steer to, or none: the mount
    // is left where it is.
    std::optional<Pose> update(double now, bool seen, Pose commanded);
    // Whether the policy is steering the mount.
    bool searching() const { return searching_; }

private:
    LostMode mode_;
    double hold_;
    std::optional<double> lost_since_;
    bool searching_ = false;
    Pose sweep_from_;
};

// The sweep's pose `elapsed` seconds after it began at `from`: pan runs from
// end to end of the servo range at kSweepSpeed, first toward the nearer end,
// and tilt moves one row at each end, turning back at the range's ends.
Pose sweep_pose(Pose from, double elapsed);
