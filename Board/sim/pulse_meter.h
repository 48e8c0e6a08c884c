// Pulse widths and periods of one output pin, from its level changes
// stamped in simulated cycles. A spike far shorter than any servo takes for
// a pulse, such as simavr's timer gives when the firmware sets it up again
// after a reset, is no pulse.
#pragma once

#include <cstdint>

class PulseMeter {
public:
    static constexpr double kShortestPulseUs = 50;

    explicit PulseMeter(double cycles_per_us) : cycles_per_us_(cycles_per_us) {}

    // The pin's level from `cycle` on; repeats of the same level change nothing.
    void level(bool high, std::uint64_t cycle);
    // The pin stops driving: a pulse under way is dropped rather than
    // measured, and the next pulse starts a new train, with no period
    // across the gap. The last width stays.
    void release();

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
    std::uint64_t rise_ = 0;    // the start of the last pulse
    std::uint64_t rising_ = 0;  // the start of the one under way
    double width_us_ = 0;
    double period_us_ = 0;
    long pulses_ = 0;
};
