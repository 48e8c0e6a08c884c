// A desk in a test's hands: a target's true bearing, a camera that captures
// at a fixed rate and hands each frame over a latency later, a board that
// takes the line's bytes at 9600 baud and sets each servo at its next pulse
// after that servo's own line, and servos that turn at their speed toward the angle they got,
// or micro servos that lag, overshoot and wander. The
// follower's core runs in it on a millisecond clock.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Follow/follower.h"

namespace follow_test {

struct DeskSetup {
    double latency = 0.1;      // capture to hand-over (s)
    double servo_speed = 500;  // the real servos' (deg/s)
    double fps = 30;
    Wiring wiring = default_wiring(640);  // how the mount is really wired
    double jitter_px = 0.5;               // the centroid's flicker, either way
    // Hobby micro servos as a real room has (as the rig models them): rated at
    // servo_speed, loaded, a 3 Hz loop, a dead band and a wander; else
    // servos that turn at servo_speed and stop exactly.
    bool micro = false;
};

// The servo angles that centre the target at t; none while it is hidden.
using TargetPath = std::function<std::optional<Pose>(double t)>;

struct Capture {
    double t;
    Pose target;  // its true bearing
    Pose pose;    // the servos' at the capture
    bool seen;
    double err_x, err_y;  // the target's offset in the picture (px)
    int messages;         // whole messages the board took so far
};

// A message the follower wrote, when it was taken.
struct Sent {
    double t;
    Pose angles;  // as the message's lines give them
};

// Runs the follower for `duration` seconds; a row per capture, and each
// message written into `sent` when one is given.
std::vector<Capture> run_desk(const DeskSetup& desk, const FollowSettings& settings,
                              const TargetPath& target, double duration,
                              std::vector<Sent>* sent = nullptr);

// The bearing of a target a third of the frame's width right of centre, at rest.
double third_of_frame_degrees();

}  // namespace follow_test
