// Where the servos stood at a past instant, from the commands they were sent:
// each one moves, as its model has it, from where it stands toward the last
// angle it got. Frames are old when they arrive, so the follower asks for the pose
// at each frame's capture, not at its arrival.
#pragma once

#include <deque>

#include "Follow/pose.h"
#include "Follow/servo_model.h"

class PoseHistory {
public:
    // The slowest servo the follower allows for: a common standard servo's
    // 60 degrees a second. Poses that this and an instant servo disagree on
    // by more than a fraction of a degree are not known.
    static constexpr double kSlowestServo = 60;  // degrees a second

    // At rest at `start` from the beginning of time; servos of `speed`
    // degrees a second, which act on a command within `spread` seconds
    // either side of the time it is given for.
    PoseHistory(Pose start, double speed, double spread = 0);
    // The same, for servos that move as `servos` has it; the slowest are of
    // their kind.
    PoseHistory(Pose start, const ServoModel& servos, double spread);

    // The servos get `angles` at time `at` (seconds), no earlier than the
    // last command's.
    void command(double at, Pose angles);
    // A message's two lines: the board sets each servo as its own line
    // ends, pan at `pan_at`, tilt at `tilt_at` (no earlier).
    void command(double pan_at, double tilt_at, Pose angles);

    // The pose at t at the servos' speed; before the first command, the start.
    Pose at(double t) const;
    // How far, in degrees on either axis, the pose at t could be from at(t)
    // for any servo between the slowest of its kind and the fastest (for
    // ideal ones, kSlowestServo and an instant one), acting on its commands
    // anywhere within the spread.
    double uncertainty(double t) const;
    // How far the pose at t could be from at(t) for servos of the speed
    // told, acting anywhere within the spread.
    double timing_uncertainty(double t) const;
    // The poses at t of servos of the told speed: on time, every command
    // acting as late as the spread lets it, and every one as early.
    struct ToldPoses {
        Pose on_time, late, early;
    };
    ToldPoses told_poses(double t) const;
    // The pose at t of servos of the told speed averaged over the instants
    // the spread lets each command act at: a step that may or may not have
    // been taken counts by its share of the spread, not all or nothing.
    Pose spread_mean(double t) const;
    // How the servos move.
    const ServoModel& servos() const { return servos_; }
    // The last angles commanded.
    Pose commanded() const { return entries_.back().target; }

    // Drops what no query from `t` on needs.
    void forget_before(double t);

private:
    struct Axes {
        ServoState pan, tilt;
    };
    struct Entry {
        double time;
        Pose target;   // the angles commanded then
        Axes nominal;  // how the servos stood then, at their speed
        Axes slow;     // and the slowest servos'
        Axes fast;     // and the fastest
    };
    const Entry& entry_at(double t) const;
    // The pose at t of servos that move as `servos`, from the entries' `axes`.
    Pose pose_at(double t, const ServoModel& servos, Axes Entry::*axes) const;

    ServoModel servos_, slowest_, fastest_;
    double spread_;
    std::deque<Entry> entries_;  // never empty; the first is the start
};
