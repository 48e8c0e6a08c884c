// A hobby servo: told an angle, it turns toward it at a fixed speed.
#pragma once

#include "Board/servo_motion.h"
#include "Rig/sim_clock.h"

class Servo {
public:
    static constexpr double kDefaultSpeed = kDefaultServoSpeed;  // degrees a second

    // Stands at `angle` at time `now`.
    Servo(double angle, double speed, SimClock::time_point now);

    // Turns from where it stands at `now` toward `angle`. Times never go back.
    void command(double angle, SimClock::time_point now);
    // Where it stands at `now`.
    double angle_at(SimClock::time_point now);
    double commanded() const { return target_; }

private:
    double angle_, target_;
    double speed_;
    SimClock::time_point at_;
};
