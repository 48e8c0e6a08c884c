#include "Rig/micro_servo.h"

#include <algorithm>
#include <cmath>

#include "Board/servos.h"

namespace {

constexpr double kUsPerDegree =
    (SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US) / static_cast<double>(180);
// Timer1 counts at 16 MHz / 8.
constexpr double kTicksPerUs = 2;
// How slowly a held servo's wander turns about.
constexpr double kWanderSeconds = 0.2;

double pulse_for(double angle) { return SERVO_PULSE_AT_0_US + angle * kUsPerDegree; }

ServoLoopFigures loop_figures(const MicroServoFigures& f)
{
    return {f.bandwidth_hz, f.damping, dead_band_degrees(f.dead_band_us), f.no_load_speed * f.load};
}

}  // namespace

double firmware_pulse_us(double angle)
{
    return std::round(pulse_for(angle) * kTicksPerUs) / kTicksPerUs;
}

MicroServo::MicroServo(double angle, const MicroServoFigures& figures, SimClock::time_point now)
    : figures_(figures), loop_(loop_figures(figures)), shaft_{angle, 0},
      pulse_us_(firmware_pulse_us(angle)), at_(now), random_(figures.seed)
{
}

void MicroServo::command(double pulse_us, SimClock::time_point now)
{
    angle_at(now);
    pulse_us_ = pulse_us;
}

double MicroServo::angle_at(SimClock::time_point now)
{
    for (; now - at_ >= kStep; at_ += kStep) step();
    return shaft_.angle + jitter_;
}

void MicroServo::step()
{
    constexpr double dt = std::chrono::duration<double>(kStep).count();
    // The pulse's angle, to the fraction of a tick the firmware sends.
    shaft_ = loop_.step(shaft_, (pulse_us_ - SERVO_PULSE_AT_0_US) / kUsPerDegree, dt);
    jitter_ = wander();
}

double MicroServo::wander()
{
    constexpr double dt = std::chrono::duration<double>(kStep).count();
    // A slow random walk pulled back toward the place: spread over half the
    // limit, and never past it.
    const double spread = figures_.jitter_deg / 2;
    const double kick = spread * std::sqrt(2 * dt / kWanderSeconds) * gauss_(random_);
    const double next = jitter_ - jitter_ * dt / kWanderSeconds + kick;
    return std::clamp(next, -figures_.jitter_deg, figures_.jitter_deg);
}
