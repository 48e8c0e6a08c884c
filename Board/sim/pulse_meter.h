// Pulse widths and periods of one output pin, from its level changes
// stamped in simulated cycles.
#pragma once

#include <cstdint>

class PulseMeter {
public:
    explicit PulseMeter(double cycles_per_us) : cycles_per_us_(cycles_per_us) {}

    // The pin's level from `cycle` on; repeats of the same level change nothing.
    void level(bool high, std::uint64_t cycle);

    // The last pulse that has ended; 0 before any has.
    double width_us() const { return width_us_; }
    // Between the starts of the last two pulses; 0 before there were two.
    double period_us() const { return period_us_; }
    // Pulses ended so far.
    long pulses() const { return pulses_; }

private:
    double cycles_per_us_;
    bool high_ = false;
    bool started_ = false;
    std::uint64_t rise_ = 0;
    double width_us_ = 0;
    double period_us_ = 0;
    long pulses_ = 0;
};
