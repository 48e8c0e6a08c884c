#include "Rig/servo.h"

#include <algorithm>
#include <cmath>

Servo::Servo(double angle, double speed, SimClock::time_point now)
    : angle_(angle), target_(angle), speed_(speed), at_(now)
{
}

void Servo::command(double angle, SimClock::time_point now)
{
    angle_at(now);
    target_ = angle;
}

double Servo::angle_at(SimClock::time_point now)
{
    if (now > at_) {
        const double reach = speed_ * std::chrono::duration<double>(now - at_).count();
        const double to_go = target_ - angle_;
        angle_ = std::abs(to_go) <= reach ? target_ : angle_ + std::copysign(reach, to_go);
        at_ = now;
    }
    return angle_;
}
