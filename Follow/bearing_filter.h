// A Kalman filter on one bearing, with a constant-acceleration model: the
// angle, its rate and its acceleration, for feeding the target's motion
// forward across the camera's delay. A rate alone predicts a swinging target
// past each of its turns by half its acceleration times the delay squared:
// for 5 degrees either way at 0.5 Hz, a degree at 0.2 s. The acceleration
// takes that away.
//
// Everything is in degrees and seconds: the target's motion is told as how
// fast its acceleration may change (a white jerk's density) and each
// measurement by its own uncertainty, so the gains follow from the time
// between frames and hold at any frame rate. A measurement further than
// `jump` degrees from the prediction is a new place (the target was moved,
// or found again): the filter starts there, at rest. A target that stops
// (ManoeuvreWatch) is taken to stand where it was measured, so that the rate
// the filter held does not carry the mount on past it; one that starts, to
// move at the rate its last bearings show, so that the acceleration the
// filter would build while catching up does not send the mount ahead. Either
// way its rate and acceleration are as open as at a new place.
#pragma once

#include <opencv2/core/matx.hpp>

#include "Follow/manoeuvre_watch.h"

// How well the pose a measurement was taken from is known.
enum class PoseKnown { closely, roughly };

class BearingFilter {
public:
    struct Tuning {
        double jerk = 3e3;            // the white jerk's density (deg^2 / s^5)
        double noise = 0.05;          // a measurement's own error (deg, one sigma)
        double jump = 3;              // a new place beyond this (deg)
        double rate = 10;             // at a new place, the rate's sigma (deg/s)
        double acceleration = 50;     // and the acceleration's (deg/s^2)
        ManoeuvreWatch::Tuning stop;  // when the motion it holds is over
    };
    explicit BearingFilter(const Tuning& tuning) : tuning_(tuning), watch_(tuning.stop) {}

    // A measurement z of the bearing at time t, whose error is the tuning's
    // noise and `extra` degrees more (the pose at its capture, not exactly
    // known). Only a measurement whose pose is known closely starts the
    // filter at a new place; one known roughly that far off is left out.
    void update(double t, double z, double extra = 0, PoseKnown known = PoseKnown::closely);
    // Whether z at t lies within `sigmas` of the prediction, its own noise
    // and the prediction's spread both counted.
    bool agrees(double t, double z, double sigmas) const;
    // Forgets everything: the next measurement starts afresh.
    void reset()
    {
        valid_ = false;
        watch_.reset();
    }

    bool valid() const { return valid_; }
    // Whether the last measurement started the filter at a new place.
    bool restarted() const { return restarted_; }
    // The bearing predicted for time t.
    double at(double t) const;
    // The predicted bearing's own spread at time t (deg, one sigma).
    double sigma_at(double t) const;
    double rate() const { return x_(1); }
    double acceleration() const { return x_(2); }

private:
    void start(double t, double z);
    void predict(double dt);
    // The target's motion changed: it stands at z and moves at `rate`, its
    // rate and acceleration as unknown as at a new place.
    void settle(double z, double rate);

    Tuning tuning_;
    ManoeuvreWatch watch_;
    bool valid_ = false;
    bool restarted_ = false;
    double time_ = 0;
    cv::Vec3d x_;    // angle, rate, acceleration
    cv::Matx33d p_;  // their covariance
};
