// Whether a filtered bearing's target stopped or started. A
// constant-acceleration filter tuned for smooth motion follows a sudden
// change only slowly. At a stop its rate runs on for several frames, and fed
// forward across the camera's delay that carries the mount on past where the
// target stands and keeps it there. At a start its rate and acceleration
// overshoot while they catch up, and fed forward across a long delay the
// acceleration alone sends the mount degrees ahead. Either shows as a run of
// innovations of one sign, each beyond its own expected spread. Against the
// rate the filter holds, while the bearings themselves moved less than half
// as far as that rate says, it is a stop. An innovation beyond its spread
// after which the bearings run on its way at more than twice the rate the
// filter held is a start, at the bearings' own rate. A flicker, a smooth swing that the model
// follows, or a rate that ran ahead of a starting target (whose bearings still move) give neither.
#pragma once

#include <optional>

class ManoeuvreWatch {
public:
    struct Tuning {
        int run = 2;            // innovations in a row of one sign for a stop
        double sigmas = 3;      // each beyond this many of its standard deviations
        double least_rate = 2;  // a rate below this (deg/s) is none to stop or start
    };
    explicit ManoeuvreWatch(const Tuning& tuning) : tuning_(tuning) {}

    // The bearing z measured at t, its innovation and that innovation's
    // variance, and the rate the filter held before it: when the target's
    // motion changed, the rate it has now (0: it stopped).
    std::optional<double> changed(double t, double z, double innovation, double variance,
                                  double rate);
    void reset() { run_ = 0; }

private:
    // Whether the run, ending on the measurement z at t, shows a stop.
    bool stopped(double t, double z, double innovation, double rate) const;
    // The rate the bearings show since the run's first, when it is a start.
    std::optional<double> started(double t, double z) const;

    Tuning tuning_;
    int run_ = 0;
    // The run's first measurement, and the rate held before it.
    double first_t_ = 0, first_z_ = 0, first_rate_ = 0, first_innovation_ = 0;
};
