/*
 * Puts the two servo models behind one interface that takes pulses or angles. The kind is chosen
 * once, at construction, and each command converts its argument to what the held model
 * understands.
 */
#include "DevTools/Desk/desk_servo.h"

#include <cstring>

#include "Board/sim/mcu_settings.h"

namespace desk {

namespace {

std::variant<Servo, MicroServo> made(double angle, const ServoSettings& s, unsigned seed,
                                     SimClock::time_point now)
{
    // The seed and the load matter only to the micro servo; the ideal one takes just its speed.
    if (s.kind == ServoKind::ideal) return Servo(angle, s.speed, now);
    MicroServoFigures figures;
    figures.no_load_speed = s.speed;
    figures.load = s.load;
    figures.seed = seed;
    return MicroServo(angle, figures, now);
}

}  // namespace

bool parse_servo_kind(const char* text, ServoKind& kind)
{
    if (std::strcmp(text, "ideal") == 0)
        kind = ServoKind::ideal;
    else if (std::strcmp(text, "micro") == 0)
        kind = ServoKind::micro;
    else
        return false;
    // Reached only for a known name; otherwise `kind` keeps its old value.
    return true;
}

DeskServo::DeskServo(double angle, const ServoSettings& settings, unsigned seed,
                     SimClock::time_point now)
    : servo_(made(angle, settings, seed, now))
{
}

void DeskServo::command_pulse(double pulse_us, SimClock::time_point now)
{
    // get_if gives null for the other model, so the std::get below cannot throw.
    if (auto* micro = std::get_if<MicroServo>(&servo_))
        micro->command(pulse_us, now);
    else
        std::get<Servo>(servo_).command(angle_for_pulse(pulse_us), now);
}

void DeskServo::command_angle(double angle, SimClock::time_point now)
{
    if (auto* micro = std::get_if<MicroServo>(&servo_))
        micro->command(firmware_pulse_us(angle), now);
    else
        std::get<Servo>(servo_).command(angle, now);
}

double DeskServo::angle_at(SimClock::time_point now)
{
    // One generic lambda serves both models, so each must offer angle_at.
    return std::visit([now](auto& servo) { return servo.angle_at(now); }, servo_);
}

}  // namespace desk
