#include "Follow/smooth_limit.h"

#include <algorithm>
#include <cmath>

double SmoothAxis::stoppable_rate(double distance, double dt) const
{
    // Slowing by a = acceleration * dt a step, from a rate of (n + f) * a
    // the axis covers (n (n + 1) / 2 + f (n + 1)) * a * dt: this step's
    // share and the braking distance, the discrete v^2 / 2a. The largest
    // rate whose cover is within `distance`.
    const double a = caps_.acceleration * dt;
    const double steps = distance / (a * dt);
    const double n = std::floor((std::sqrt(1 + 8 * steps) - 1) / 2);
    const double f = std::min((steps - n * (n + 1) / 2) / (n + 1), 1.0);
    return (n + f) * a;
}

double SmoothAxis::toward(double aim, double dt)
{
    if (!(dt > 0)) return angle_;
    const double off = aim - angle_;
    const double way = off < 0 ? -1 : 1;
    const double wanted = std::min(caps_.speed, stoppable_rate(std::abs(off), dt));
    const double change = caps_.acceleration * dt;
    const double rate = std::clamp(wanted, way * rate_ - change, way * rate_ + change);
    // Never past the aim: one that came nearer than the braking allowed is
    // met where it stands.
    const double step = std::min(rate * dt, std::abs(off));
    rate_ = way * step / dt;
    angle_ += way * step;
    return angle_;
}

SmoothLimit::SmoothLimit(std::optional<SmoothCaps> caps, Pose start)
{
    if (!caps) return;
    pan_.emplace(*caps, start.pan);
    tilt_.emplace(*caps, start.tilt);
}

Pose SmoothLimit::toward(Pose aim, double now)
{
    if (!pan_) return aim;
    // A gap between two commands (frames without the target, a lost spell,
    // a late frame) is no time the axis gathered speed in: nothing moved it.
    // It counts as a frame and a half at most, so that no one command moves
    // the servo, which turns at once to it, further than the caps would in
    // the frames it stands for. (At 15 fps the profile then runs at three
    // quarters of its speed: slower, never faster.)
    const double dt = last_ ? std::min(now - *last_, kLongestStep) : 0;
    last_ = now;
    return {pan_->toward(aim.pan, dt), tilt_->toward(aim.tilt, dt)};
}
