#include "pulse_meter.h"

void PulseMeter::level(bool high, std::uint64_t cycle)
{
    if (high == high_) return;
    high_ = high;
    if (high) {
        if (started_) period_us_ = static_cast<double>(cycle - rise_) / cycles_per_us_;
        started_ = true;
        rise_ = cycle;
    } else if (started_) {
        width_us_ = static_cast<double>(cycle - rise_) / cycles_per_us_;
        ++pulses_;
    }
}
