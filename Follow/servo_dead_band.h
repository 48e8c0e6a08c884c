// A hobby servo's own dead band: a pulse that differs from the one it holds
// by less than this moves nothing, so a command that close to the last one
// is not worth the line. It is a property of the servo, on every command,
// per axis; the law's dead band (Follow/dead_band.h) is a choice of the law,
// with hysteresis on the target's error, that keeps a still target quiet.
// The law's band decides whether an axis is to be corrected at all; this
// one, whether the corrected angle differs enough to reach a servo at rest
// (one still turning, or stopped short by its band, takes any step).
#pragma once

class ServoDeadBand {
public:
    // A common standard servo's: 5 us of pulse, about half a degree.
    static constexpr double kDefaultPulse = 5;  // microseconds

    explicit ServoDeadBand(double pulse_us) : pulse_us_(pulse_us) {}

    // Whether the servo, holding `from`, turns when sent `to` (hundredths of
    // a degree).
    bool moves(int from, int to) const;

private:
    double pulse_us_;
};
