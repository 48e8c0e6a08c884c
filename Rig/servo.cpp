/*
 * Works out the angle lazily: a query turns the servo by the time since the last.
 */
#include "Rig/servo.h"

Servo::Servo(double angle, double speed, SimClock::time_point now)
    : angle_(angle), target_(angle), speed_(speed), at_(now)
{
}

void Servo::command(double angle, SimClock::time_point now)
{
    // Time up to now still belongs to the old target.
    angle_at(now);
    target_ = angle;
}

double Servo::angle_at(SimClock::time_point now)
{
    if (now > at_) {
        angle_ = slewed(angle_, target_, speed_, std::chrono::duration<double>(now - at_).count());
        at_ = now;
    }
    return angle_;
}
