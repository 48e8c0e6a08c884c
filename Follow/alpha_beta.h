// An alpha-beta filter on one bearing: its angle and its rate, for feeding
// the target's velocity forward. The gains follow from a time constant in
// seconds and each update's interval, so they hold at any frame rate; a
// measurement that jumps further than `jump` degrees from the prediction is a
// new place (the target was moved, or found again), not a velocity.
#pragma once

class AlphaBeta {
public:
    AlphaBeta(double time_constant, double jump) : tau_(time_constant), jump_(jump) {}

    // A measurement z (degrees) of the bearing at time t (seconds).
    void update(double t, double z);
    // Forgets everything: the next measurement starts afresh.
    void reset() { valid_ = false; }

    bool valid() const { return valid_; }
    // The bearing predicted for time t.
    double at(double t) const { return angle_ + rate_ * (t - time_); }
    double rate() const { return rate_; }

private:
    double tau_, jump_;
    bool valid_ = false;
    double time_ = 0, angle_ = 0, rate_ = 0;
};
