/*
 * Estimates a bearing's angle, rate and acceleration together with their covariance. A measurement
 * either restarts the filter, is left out, resettles it when the watch reports changed motion, or
 * corrects the prediction by the Kalman gain. Questions about another time work by formula or on a
 * copy, so asking does not disturb the estimate.
 */
#include "Follow/bearing_filter.h"

#include <cmath>
#include <optional>

void BearingFilter::start(double t, double z)
{
    valid_ = true;
    time_ = t;
    watch_.reset();
    settle(z, 0);
}

void BearingFilter::settle(double z, double rate)
{
    x_ = {z, rate, 0};
    p_ = cv::Matx33d::diag({tuning_.noise * tuning_.noise, tuning_.rate * tuning_.rate,
                            tuning_.acceleration * tuning_.acceleration});
}

void BearingFilter::predict(double dt)
{
    // The constant-acceleration step, and a white jerk of density q over dt.
    const double d2 = dt * dt, d3 = d2 * dt;
    const cv::Matx33d f(1, dt, d2 / 2, 0, 1, dt, 0, 0, 1);
    const cv::Matx33d jerk(d3 * d2 / 20, d2 * d2 / 8, d3 / 6, d2 * d2 / 8, d3 / 3, d2 / 2, d3 / 6,
                           d2 / 2, dt);
    x_ = f * x_;
    p_ = f * p_ * f.t() + tuning_.jerk * jerk;
}

void BearingFilter::update(double t, double z, double extra, PoseKnown known)
{
    const double dt = t - time_;
    restarted_ = false;
    // A time not after the last one is handled like a jump, even when the angle fits.
    if (!valid_ || dt <= 0 || std::abs(z - at(t)) > tuning_.jump) {
        restarted_ = known == PoseKnown::closely;
        if (restarted_) start(t, z);
        return;
    }
    predict(dt);
    // Set before the watch's early return, because settle leaves the time alone.
    time_ = t;
    // The measurement picks the angle (H = [1 0 0]).
    const double r = tuning_.noise * tuning_.noise + extra * extra;
    // A target that stopped stands where it is measured; one that started
    // moves at the rate its bearings show.
    if (const std::optional<double> now_rate =
            watch_.changed(t, z, z - x_(0), p_(0, 0) + r, x_(1))) {
        settle(z, *now_rate);
        return;
    }
    const cv::Vec3d gain = cv::Vec3d(p_(0, 0), p_(1, 0), p_(2, 0)) * (1 / (p_(0, 0) + r));
    x_ += gain * (z - x_(0));
    // P <- (I - K H) P.
    p_ -= gain * cv::Matx13d(p_(0, 0), p_(0, 1), p_(0, 2));
}

double BearingFilter::at(double t) const
{
    const double dt = t - time_;
    return x_(0) + x_(1) * dt + x_(2) * dt * dt / 2;
}

double BearingFilter::sigma_at(double t) const
{
    BearingFilter ahead = *this;
    // For a time at or before the last measurement the present spread is given, since the
    // prediction only runs forward.
    if (t > time_) ahead.predict(t - time_);
    return std::sqrt(ahead.p_(0, 0));
}

bool BearingFilter::agrees(double t, double z, double sigmas) const
{
    if (!valid_ || t <= time_) return false;
    BearingFilter ahead = *this;
    ahead.predict(t - time_);
    // A predicted variance of 0.0075 and a noise of 0.05 give a spread of 0.1, so 3 sigmas accept
    // 0.3 degrees.
    const double spread = std::sqrt(ahead.p_(0, 0) + tuning_.noise * tuning_.noise);
    return std::abs(z - ahead.x_(0)) <= sigmas * spread;
}
