#include "Board/servo_motion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Board/servos.h"

namespace {

// A second-order loop's -3 dB bandwidth over its natural frequency.
double bandwidth_ratio(double damping)
{
    const double z2 = damping * damping;
    return std::sqrt(1 - 2 * z2 + std::sqrt(4 * z2 * z2 - 4 * z2 + 2));
}

// Slower than this, and within its dead band or this near its angle, a
// shaft has stopped.
constexpr double kResting = 1e-9;

// A coasting shaft this near where it comes to rest stands there: a fifth of
// the board's finest step, a tenth of a pixel of a common webcam's.
constexpr double kSettled = 0.01;  // degrees

}  // namespace

double slewed(double from, double to, double speed, double elapsed)
{
    const double reach = speed * std::max(0.0, elapsed);
    if (std::abs(to - from) <= reach) return to;
    return to > from ? from + reach : from - reach;
}

double dead_band_degrees(double pulse_us)
{
    return pulse_us * 180 / (SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US);
}

ServoLoop::ServoLoop(const ServoLoopFigures& figures)
    : figures_(figures),
      natural_rad_s_(2 * M_PI * figures.bandwidth_hz / bandwidth_ratio(figures.damping))
{
}

ServoState ServoLoop::step(ServoState s, double told, double dt) const
{
    const double error = told - s.angle;
    // Inside the dead band the motor is off, and only the drag slows the shaft.
    const double drive = std::abs(error) > figures_.dead_band ? error : 0;
    const double w = natural_rad_s_;
    const double top = figures_.top_speed;
    s.speed += (w * w * drive - 2 * figures_.damping * w * s.speed) * dt;
    s.speed = std::clamp(s.speed, -top, top);
    s.angle += s.speed * dt;
    return s;
}

bool ServoLoop::at_rest(ServoState s, double told) const
{
    return std::abs(s.speed) < kResting
           && std::abs(told - s.angle) <= std::max(figures_.dead_band, kResting);
}

std::optional<ServoState> ServoLoop::coasted(ServoState s, double told) const
{
    const double band = std::max(figures_.dead_band, kResting);
    if (std::abs(told - s.angle) > band) return std::nullopt;
    // The motor off, the drag alone slows the shaft at 2 zeta w: its speed
    // decays as an exponential, and it stops that speed's time constant on.
    const double stops = s.angle + s.speed / (2 * figures_.damping * natural_rad_s_);
    if (std::abs(stops - s.angle) > kSettled || std::abs(told - stops) > band) return std::nullopt;
    return ServoState{stops, 0};
}

ServoState ServoLoop::run(ServoState s, double told, double elapsed) const
{
    if (elapsed <= 0 || at_rest(s, told)) return s;
    // Else the speed's tail would keep the shaft creeping, by less than
    // anything measures, for a second after it has come to rest.
    for (; elapsed > 0; elapsed -= kStep) {
        if (const std::optional<ServoState> rest = coasted(s, told)) return *rest;
        s = step(s, told, std::min(elapsed, kStep));
    }
    return s;
}
