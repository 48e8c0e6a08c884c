/*
 * Compares two angles by the pulse width between them; a difference equal to the band counts as
 * moving.
 */
#include "Follow/servo_dead_band.h"

#include <cstdlib>

#include "Board/servos.h"

namespace {

constexpr double kPulsePerHundredth =
    (SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US) / (180 * 100.0);  // us

}  // namespace

bool ServoDeadBand::moves(int from, int to) const
{
    return std::abs(to - from) * kPulsePerHundredth >= pulse_us_;
}
