// How the follower reckons its servos move, as its user tells them: ideal
// servos turn at their speed straight to the angle they were told and stop
// on it; hobby micro servos trail it by their position loop's lag and stop
// anywhere within their dead band of it (Board/servo_motion.h).
#pragma once

#include "Board/servo_motion.h"

enum class ServoKind { ideal, micro };

// Takes "ideal" or "micro"; false on anything else.
bool servo_kind_named(const char* name, ServoKind& kind);

class ServoModel {
public:
    // Servos of `kind`, rated at `speed` degrees a second; hobby ones are
    // taken as slowed to `load` of that by the mount, at a dead band of
    // `dead_band_us` of pulse.
    ServoModel(ServoKind kind, double speed, double dead_band_us, double load = kMountLoad);

    // An axis `elapsed` seconds after it stood as `from`, told `to`.
    ServoState after(ServoState from, double to, double elapsed) const;
    // The slowest servos these may be: ideal ones at `slowest_ideal`
    // degrees a second whatever was told; hobby ones, whose rating is on
    // their label, under a mount as heavy as they take (kHeaviestLoad).
    ServoModel slowest(double slowest_ideal) const;
    // The fastest: ideal ones at once; hobby ones unloaded.
    ServoModel fastest() const;
    // How long the shafts trail an angle that moves steadily (s).
    double lag() const;
    // How far from the angle told the shaft may stop, in degrees.
    double dead_band() const { return dead_band_; }

    // The most a mount slows a hobby servo: half its rated speed.
    static constexpr double kHeaviestLoad = 0.5;

private:
    ServoKind kind_;
    double speed_, dead_band_us_, dead_band_;
    ServoLoopFigures figures_;
    ServoLoop loop_;
};
