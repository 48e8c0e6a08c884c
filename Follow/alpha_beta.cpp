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
    // alpha from the time constant; beta by Benedict and Bordner's relation,
    // the best trade of noise against lag for a steady rate.
    const double alpha = 1 - std::exp(-dt / tau_);
    const double beta = alpha * alpha / (2 - alpha);
    const double residual = z - at(t);
    angle_ = at(t) + alpha * residual;
    rate_ += beta * residual / dt;
    time_ = t;
}
