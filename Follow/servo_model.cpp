/*
 * Predicts a servo axis's state after a given time, for two kinds of servo. Ideal ones are slewed
 * at constant speed and always report a rate of zero; micro ones run through the position loop,
 * built once from the figures. The slowest and fastest variants are new models of the same kind,
 * bracketing this one.
 */
#include "Follow/servo_model.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

ServoLoopFigures loop_at(double speed, double load, double dead_band)
{
    ServoLoopFigures f;
    // The load is a factor on the speed: 300 degrees a second at 0.5 gives 150.
    f.top_speed = speed * load;
    f.dead_band = dead_band;
    return f;
}

}  // namespace

bool servo_kind_named(const char* name, ServoKind& kind)
{
    const std::string n = name;
    if (n == "ideal")
        kind = ServoKind::ideal;
    else if (n == "micro")
        kind = ServoKind::micro;
    else
        return false;
    return true;
}

ServoModel::ServoModel(ServoKind kind, double speed, double dead_band_us, double load)
    : kind_(kind), speed_(speed), dead_band_us_(dead_band_us),
      dead_band_(kind == ServoKind::micro ? dead_band_degrees(dead_band_us) : 0),
      figures_(loop_at(speed, load, dead_band_)), loop_(figures_)
{
}

ServoModel ServoModel::slowest(double slowest_ideal) const
{
    if (kind_ == ServoKind::ideal) return ServoModel(kind_, slowest_ideal, dead_band_us_);
    // The heaviest load replaces this model's own load; the two are not multiplied.
    return ServoModel(kind_, speed_, dead_band_us_, kHeaviestLoad);
}

ServoModel ServoModel::fastest() const
{
    if (kind_ == ServoKind::ideal)
        return ServoModel(kind_, std::numeric_limits<double>::infinity(), dead_band_us_);
    return ServoModel(kind_, speed_, dead_band_us_, 1);
}

double ServoModel::lag() const
{
    // A second-order loop trails a ramp by twice its damping over its
    // natural frequency.
    return kind_ == ServoKind::ideal ? 0 : 2 * figures_.damping / loop_.natural_rad_s();
}

ServoState ServoModel::after(ServoState from, double to, double elapsed) const
{
    // Infinite speed, which fastest() gives ideal servos, is answered before slewed would have to
    // work with it.
    if (kind_ == ServoKind::ideal && std::isinf(speed_)) return {to, 0};
    if (kind_ == ServoKind::ideal) return {slewed(from.angle, to, speed_, elapsed), 0};
    return loop_.run(from, to, elapsed);
}
