// The pulse width the board should give an angle, worked out here from the
// hobby-servo convention (544 us at 0 degrees, 2400 us at 180) rather than
// from the board's own numbers.
#pragma once

#include <cmath>

inline double pulse_for(double angle) { return 544 + angle * (2400.0 - 544.0) / 180; }

// The same to the nearest tick of the board's timer, which counts half
// microseconds: the width the firmware's pins give, exactly.
inline double tick_pulse_for(double angle) { return std::round(pulse_for(angle) * 2) / 2; }
