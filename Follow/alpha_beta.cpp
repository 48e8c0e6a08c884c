#include "Follow/alpha_beta.h"

#include <cmath>

void AlphaBeta::update(double t, double z)
{
    const double dt = t - time_;
    if (!valid_ || dt <= 0 || std::abs(z - at(t)) > jump_) {
        valid_ = true;
        time_ = t;
        angle_ = z;
        rate_ = 0;
        return;
    }
    // Critically damped: both the angle's and the rate's errors die away
    // as exp(-t / tau), without overshoot.
    const double theta = std::exp(-dt / tau_);
    const double alpha = 1 - theta * theta;
    const double beta = (1 - theta) * (1 - theta);
    const double residual = z - at(t);
    angle_ = at(t) + alpha * residual;
    rate_ += beta * residual / dt;
    time_ = t;
}
