// The filming mode's limit on the commanded angles: a camera that is filmed
// through wants no jerks. Each axis moves toward the law's aim on a
// trapezoidal velocity profile: its rate never beyond `speed`, and changing
// by at most `acceleration` times the time between two commands. It brakes
// in time to stop on the aim rather than pass it, counting the distance its
// rate still carries it at each step, so a step target is met without
// overshoot, only later.
#pragma once

#include <optional>

#include "Follow/pose.h"

struct SmoothCaps {
    double speed;         // degrees a second
    double acceleration;  // degrees a second squared
};

// One axis's profile, from rest at `start`.
class SmoothAxis {
public:
    SmoothAxis(SmoothCaps caps, double start) : caps_(caps), angle_(start) {}

    // The angle to command `dt` seconds after the last one, on the way to `aim`.
    double toward(double aim, double dt);

private:
    // The fastest rate toward an aim `distance` off from which the axis can
    // still stop on it, slowing by the acceleration's share of each `dt`.
    double stoppable_rate(double distance, double dt) const;

    SmoothCaps caps_;
    double angle_;
    double rate_ = 0;  // degrees a second, signed
};

// Both axes; without caps the aim passes unchanged.
class SmoothLimit {
public:
    SmoothLimit(std::optional<SmoothCaps> caps, Pose start);

    // The angles to command at `now` (seconds, later each call) toward `aim`.
    Pose toward(Pose aim, double now);

private:
    static constexpr double kLongestStep = 0.05;  // seconds: a frame and a half at 30 fps
    std::optional<SmoothAxis> pan_, tilt_;
    std::optional<double> last_;
};
