// The control law: the follower's whole mind, on a clock it is handed.
//
// Each frame's target offset becomes an absolute bearing: the pose the servos
// had at the frame's capture (from the commands sent, their times and the
// servos' speed) plus the offset's angle. Steering toward the bearing, rather
// than by the offset, means an old frame cannot make the mount overshoot: the
// frame's age only delays the answer. A Kalman filter on each bearing gives
// the target's rate and acceleration, which are fed forward across the
// frame's age and the board's own delay. A frame whose capture fell while the
// servos may have been turning is measured as less certain, from the pose
// the board's timing gives on average, unless its bearing confirms one of
// the poses the servos' told speed gives, or not at all when its pose is
// not known within a degree; only a measured frame says where to
// steer, so the prediction never runs on unchecked. A dead band with
// hysteresis keeps a still target from sending anything, and no command
// is sent to a still axis that the servos' own dead band would swallow;
// a moving one goes on the board's finest step. Every figure is in
// degrees and seconds, so it holds at any frame rate, latency and servo
// speed. Without a calibration the lens's scale is learned from the
// follower's own turns (LensLearner), and until then each correction goes
// only part of the way, so that a lens narrower than assumed cannot make it
// overshoot and hunt.
#pragma once

#include <cstddef>
#include <optional>

#include "Board/servo_motion.h"
#include "Follow/angle_step.h"
#include "Follow/bearing.h"
#include "Follow/bearing_filter.h"
#include "Follow/dead_band.h"
#include "Follow/lens_learner.h"
#include "Follow/line_writer.h"
#include "Follow/lost_policy.h"
#include "Follow/motion.h"
#include "Follow/pose_history.h"
#include "Follow/servo_dead_band.h"
#include "Follow/servo_model.h"
#include "Follow/smooth_limit.h"

// Whether the wiring's degrees per pixel were told (a calibration) or are
// the default lens's, assumed until learned.
enum class Lens { told, assumed };

struct FollowSettings {
    Wiring wiring = default_wiring(640);      // the desk's, at its frame width
    double servo_speed = kDefaultServoSpeed;  // degrees a second, as the rig's servos
    ServoKind servos = ServoKind::ideal;      // how they move to the angle they are told
    LostMode lost = LostMode::hold;
    double hold = 1;  // seconds without the target before `lost` applies
    Lens lens = Lens::told;
    std::optional<SmoothCaps> smooth;  // --smooth: the commands' speed and acceleration capped

    // The law's constants.
    BearingFilter::Tuning filter;  // the target's motion and a measurement's error
    double trusted = 0.25;    // a pose known this closely is measured, and may be a new place (deg)
    double usable = 1;        // one known this closely is measured as that much less certain (deg)
    double agreement = 1.5;   // a bearing this many sigmas from the prediction confirms the
                              // servos' told speed
    double dead_enter = 0.5;  // the dead band closes within this error (deg)
    double dead_leave = 0.8;  // and opens beyond this one (deg)
    double moving = 0.5;      // a target that moved this far (deg)
    double moving_window = 0.5;  // within this long (s) is followed at once
    double servo_wait = 0.01;    // from a servo's line's last byte to it acting on it (s):
                                 // half of the board's 20 ms pulse period
    double horizon = 0.1;        // the slew limit's look-ahead (s)
    double unsure_share = 0.5;   // of each correction, while the lens is not learned: a lens
                                 // twice as narrow as assumed then still does not overshoot

    // The board and its servos.
    AngleStep board_step = AngleStep::whole;                // what the board's answer says it takes
    double servo_dead_band = ServoDeadBand::kDefaultPulse;  // us of pulse that move nothing
};

// Whether the board is known to hold the start pose: else the first angles
// are sent whatever they are (it may stand elsewhere after an earlier run).
enum class BoardPose { unknown, at_start };

// How an axis is steered: a moving one at once, a still one only out of its
// dead band.
enum class Pace { still, moving };
struct Paces {
    Pace pan, tilt;
};

class Follower {
public:
    // The servos stand at `start`, whole degrees on any board.
    Follower(const FollowSettings& settings, WholePose start, BoardPose board);

    struct Seen {
        double dx, dy;  // pixels right of and below the frame's centre
        // The centroid's own error beyond the locator's (pixels, one sigma):
        // a half-hidden or streaked target is a poorer measurement of the
        // same place, weighed less.
        double error = 0;
        // A target just picked or found anew: its bearing starts afresh.
        bool fresh = false;
    };
    // A frame captured at `captured`, handled at `now` (seconds); the
    // target's offset when the locator found it.
    void frame(double captured, std::optional<Seen> target, double now);

    // Where the target should show in the frame captured at `captured`:
    // the bearing's prediction as an offset from the centre, and its spread
    // (the prediction's and the pose's at the capture), in pixels. None
    // before the target's bearing is known.
    struct Expected {
        double dx, dy, sigma;
    };
    std::optional<Expected> expected(double captured) const;

    // The message to write at `now`, when one is due and the line is free.
    std::optional<LineWriter::Message> take(double now);

    // The servos' pose at t, as the follower reckons it.
    Pose pose_at(double t) const { return history_.at(t); }
    bool searching() const { return lost_.searching(); }
    // The wiring it steers by: the lens's scale learned so far, when not told.
    const Wiring& wiring() const { return lens_ ? lens_->wiring() : s_.wiring; }
    bool lens_learned() const { return lens_ && lens_->sure(); }

private:
    void steer(Pose wanted, double now, Paces paces);
    // A frame captured at `captured` for the lens's learner; whether the
    // scale changed.
    bool show_lens(double captured, const Seen& target);
    // How far, in degrees, the pose at `captured` may be from the one
    // reckoned: for any servo from the slowest to an instant one, unless
    // the picture showed the servos at rest at the told speed's pose.
    double pose_doubt(double captured) const;
    // Forgets the target's motion: the bearings before say nothing of it.
    void forget_motion();
    // Part of the way there from the pose at `captured` on a still axis,
    // while the lens is not learned; the aim as it stands while the servos
    // turned then.
    Pose cautious(Pose wanted, double captured, Paces paces) const;
    // The captures that first show each servo's angle written at `now`.
    struct Showing {
        double pan, tilt;
    };
    Showing showing(double now, double captured) const;
    // The capture that shows a line of `bytes` written at `now`.
    double shown_at(double now, std::size_t bytes, double captured) const;
    // Of the poses servos of the told speed may have had at `captured`, the
    // one from which the target's bearing agrees with the prediction; none
    // when no one does, or poses too far apart both do.
    std::optional<Pose> confirmed_pose(double captured, const Seen& target) const;
    // A frame that cannot measure: steers on toward the last measured aim.
    void hold_aim(double now, double captured);

    FollowSettings s_;
    PoseHistory history_;
    LineWriter writer_;
    BearingFilter pan_, tilt_;
    DeadBand pan_band_, tilt_band_;
    Motion pan_motion_, tilt_motion_;
    LostPolicy lost_;
    std::optional<LensLearner> lens_;  // when the lens is not told
    ServoDeadBand servo_band_;
    SmoothLimit smooth_;
    CentiPose commanded_;
    std::optional<double> last_capture_;
    struct Aim {
        Pose wanted;
        Paces paces;
        Showing at;  // the captures it was aimed at
    };
    std::optional<Aim> aim_;      // the last measured frame's, or held on from it
    double interval_ = 1 / 30.0;  // between captures, as the frames tell
};
