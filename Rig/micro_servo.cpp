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

// A second-order loop's -3 dB bandwidth over its natural frequency.
double bandwidth_ratio(double damping)
{
    const double z2 = damping * damping;
    return std::sqrt(1 - 2 * z2 + std::sqrt(4 * z2 * z2 - 4 * z2 + 2));
}

}  // namespace

double firmware_pulse_us(double angle)
{
    return std::round(pulse_for(angle) * kTicksPerUs) / kTicksPerUs;
}

MicroServo::MicroServo(double angle, const MicroServoFigures& figures, SimClock::time_point now)
    : figures_(figures),
      natural_rad_s_(2 * M_PI * figures.bandwidth_hz / bandwidth_ratio(figures.damping)),
      angle_(angle), pulse_us_(firmware_pulse_us(angle)), at_(now), random_(figures.seed)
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
    return angle_ + jitter_;
}

void MicroServo::step()
{
    constexpr double dt = std::chrono::duration<double>(kStep).count();
    const double error_us = pulse_us_ - pulse_for(angle_);
    // Inside the dead band the motor is off, and only the drag slows the shaft.
    const double drive = std::abs(error_us) > figures_.dead_band_us ? error_us / kUsPerDegree : 0;
    const double w = natural_rad_s_;
    const double top = figures_.no_load_speed * figures_.load;
    speed_ += (w * w * drive - 2 * figures_.damping * w * speed_) * dt;
    speed_ = std::clamp(speed_, -top, top);
    angle_ += speed_ * dt;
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
