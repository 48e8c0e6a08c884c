// How a servo moves. An ideal one, told an angle, turns toward it at a fixed
// speed and stops there. A hobby one follows its position loop: finite
// acceleration, a small overshoot, a top speed, and a dead band inside which
// the motor is off. The simulated servos, and the follower's idea of where
// its servos stand and how far they can go, all move by these.
#pragma once

#include <optional>

// A common micro servo: 0.12 s per 60 degrees.
constexpr double kDefaultServoSpeed = 60 / 0.12;  // degrees a second

// A pan-tilt mount's load slows a hobby servo to this share of its rated speed.
constexpr double kMountLoad = 0.7;

// Where a servo stands `elapsed` seconds after it stood at `from` and was
// told `to`, turning at `speed` degrees a second. No time, or time gone
// back, leaves it at `from`.
double slewed(double from, double to, double speed, double elapsed);

// A hobby micro servo's position loop, as measured on SG90s and MG90s.
struct ServoLoopFigures {
    double bandwidth_hz = 3;  // small-signal -3 dB
    double damping = 0.7;     // a step overshoots by about 5 %
    double dead_band = 0;     // degrees either side of the angle told that leave the motor off
    double top_speed = kDefaultServoSpeed * kMountLoad;  // degrees a second, loaded
};

// The dead band of a servo that ignores `pulse_us` of difference, in degrees
// of the board's pulse convention.
double dead_band_degrees(double pulse_us);

struct ServoState {
    double angle = 0;  // degrees
    double speed = 0;  // degrees a second
};

class ServoLoop {
public:
    explicit ServoLoop(const ServoLoopFigures& figures);

    // The shaft `dt` seconds on, told `told` degrees.
    ServoState step(ServoState s, double told, double dt) const;
    // The shaft `elapsed` seconds on, integrated in steps of kStep; one at
    // rest stays where it is, and one coasting within its dead band stands
    // where it stops once that is within a hundredth of a degree. No time, or
    // time gone back, leaves it as it is.
    ServoState run(ServoState s, double told, double elapsed) const;

    // The integration's step: fine against the loop's 50 ms time constant.
    static constexpr double kStep = 0.001;  // seconds

    double natural_rad_s() const { return natural_rad_s_; }

private:
    bool at_rest(ServoState s, double told) const;
    // Where a shaft coasting with the motor off comes to rest, when that is
    // near enough to count as there already.
    std::optional<ServoState> coasted(ServoState s, double told) const;

    ServoLoopFigures figures_;
    double natural_rad_s_;
};
