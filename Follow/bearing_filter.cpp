#include "Follow/bearing_filter.h"

#include <cmath>

void BearingFilter::start(double t, double z)
{
    valid_ = true;
    time_ = t;
    x_[0] = z;
    x_[1] = x_[2] = 0;
    for (auto& row : p_)
        for (double& v : row) v = 0;
    p_[0][0] = tuning_.noise * tuning_.noise;
    p_[1][1] = tuning_.rate * tuning_.rate;
    p_[2][2] = tuning_.acceleration * tuning_.acceleration;
}

void BearingFilter::predict(double dt)
{
    // x <- F x, P <- F P F' + Q, F the constant-acceleration step.
    const double f[3][3] = {{1, dt, dt * dt / 2}, {0, 1, dt}, {0, 0, 1}};
    double x[3] = {}, fp[3][3] = {}, p[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            x[i] += f[i][k] * x_[k];
            for (int j = 0; j < 3; ++j) fp[i][j] += f[i][k] * p_[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) p[i][j] += fp[i][k] * f[j][k];
    // A white jerk of density q over dt.
    const double q = tuning_.jerk, d2 = dt * dt, d3 = d2 * dt;
    const double noise[3][3] = {
        {d3 * d2 / 20, d2 * d2 / 8, d3 / 6}, {d2 * d2 / 8, d3 / 3, d2 / 2}, {d3 / 6, d2 / 2, dt}};
    for (int i = 0; i < 3; ++i) {
        x_[i] = x[i];
        for (int j = 0; j < 3; ++j) p_[i][j] = p[i][j] + q * noise[i][j];
    }
}

void BearingFilter::update(double t, double z, double extra, bool certain)
{
    const double dt = t - time_;
    restarted_ = false;
    if (!valid_ || dt <= 0 || std::abs(z - at(t)) > tuning_.jump) {
        if (certain) start(t, z);
        restarted_ = certain;
        return;
    }
    predict(dt);
    time_ = t;
    const double r = tuning_.noise * tuning_.noise + extra * extra;
    const double s = p_[0][0] + r;
    const double residual = z - x_[0];
    double gain[3];
    for (int i = 0; i < 3; ++i) gain[i] = p_[i][0] / s;
    for (int i = 0; i < 3; ++i) x_[i] += gain[i] * residual;
    // P <- (I - K H) P, H picking the angle.
    const double first_row[3] = {p_[0][0], p_[0][1], p_[0][2]};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p_[i][j] -= gain[i] * first_row[j];
}

double BearingFilter::at(double t) const
{
    const double dt = t - time_;
    return x_[0] + x_[1] * dt + x_[2] * dt * dt / 2;
}

bool BearingFilter::agrees(double t, double z, double sigmas) const
{
    if (!valid_ || t <= time_) return false;
    BearingFilter ahead = *this;
    ahead.predict(t - time_);
    const double spread = std::sqrt(ahead.p_[0][0] + tuning_.noise * tuning_.noise);
    return std::abs(z - ahead.x_[0]) <= sigmas * spread;
}
