/*
 * Turns a pin's level changes into widths and periods, recording a pulse only once it falls.
 */
#include "Board/sim/pulse_meter.h"

void PulseMeter::level(bool high, std::uint64_t cycle)
{
    if (high == high_) return;
    high_ = high;
    if (high) {
        rising_ = cycle;
        return;
    }
    const double width_us = static_cast<double>(cycle - rising_) / cycles_per_us_;
    // Returning before rise_ moves keeps a spike out of the next period.
    if (width_us < kShortestPulseUs) return;
    if (started_) period_us_ = static_cast<double>(rising_ - rise_) / cycles_per_us_;
    started_ = true;
    rise_ = rising_;
    width_us_ = width_us;
    ++pulses_;
}

void PulseMeter::release()
{
    high_ = false;
    started_ = false;
}
