// One of the desk's servos: the rig's ideal one (its exact speed, an exact
// stop), or a hobby micro servo as a real room has (dead band, loaded
// speed, overshoot, jitter), told the board's pulses or angles alike.
#pragma once

#include <variant>

#include "Rig/micro_servo.h"
#include "Rig/servo.h"

namespace desk {

enum class ServoKind { ideal, micro };

struct ServoSettings {
    ServoKind kind = ServoKind::ideal;
    // The ideal servo's speed, the micro servo's rated speed at no load.
    double speed = Servo::kDefaultSpeed;  // degrees a second
    double load = MicroServoFigures().load;
};

// "ideal" or "micro" into `kind`; false for anything else.
bool parse_servo_kind(const char* text, ServoKind& kind);

class DeskServo {
public:
    // Stands at `angle` at `now`; `seed` tells a micro servo's wander from
    // its neighbour's.
    DeskServo(double angle, const ServoSettings& settings, unsigned seed, SimClock::time_point now);

    // The firmware's pulse, in microseconds.
    void command_pulse(double pulse_us, SimClock::time_point now);
    // The virtual board's angle: the ideal servo goes there exactly, the
    // micro servo is told the pulse the firmware would make for it.
    void command_angle(double angle, SimClock::time_point now);
    double angle_at(SimClock::time_point now);

private:
    std::variant<Servo, MicroServo> servo_;
};

}  // namespace desk
