// Whether a filtered bearing's target stopped. A constant-acceleration
// filter tuned for smooth motion follows a sudden stop only slowly: its rate
// runs on for several frames, and fed forward across the camera's delay that
// carries the mount on past where the target stands and keeps it there. A
// stop shows as a run of innovations that all oppose the rate the filter
// holds, each beyond its own expected spread, while the bearings themselves
// moved less than half as far as that rate says. A flicker, a smooth swing
// that the model follows, or a rate that ran ahead of a starting target
// (whose bearings still move) give no such run.
#pragma once

class ManoeuvreWatch {
public:
    struct Tuning {
        int run = 2;            // innovations in a row that oppose the rate
        double sigmas = 3;      // each beyond this many of its standard deviations
        double least_rate = 2;  // a rate below this (deg/s) has nothing to stop
    };
    explicit ManoeuvreWatch(const Tuning& tuning) : tuning_(tuning) {}

    // The bearing z measured at t, its innovation and that innovation's
    // variance, and the rate the filter held before it: whether the target
    // stopped.
    bool stopped(double t, double z, double innovation, double variance, double rate);
    void reset() { opposing_ = 0; }

private:
    Tuning tuning_;
    int opposing_ = 0;
    double first_t_ = 0, first_z_ = 0;  // the run's first measurement
};
