/*
 * Limits a commanded angle first to what the servo can reach within the horizon, then to the servo
 * range, so the range holds whatever the standing angle.
 */
#include "Follow/slew_limit.h"

#include <algorithm>

#include "Board/servo_motion.h"
#include "Board/servos.h"

double slew_limited(double standing, double wanted, double speed, double horizon)
{
    const double within = slewed(standing, wanted, speed, horizon);
    return std::clamp(within, double(SERVO_MIN_ANGLE), double(SERVO_MAX_ANGLE));
}

Pose slew_limited(Pose standing, Pose wanted, double speed, double horizon)
{
    return {slew_limited(standing.pan, wanted.pan, speed, horizon),
            slew_limited(standing.tilt, wanted.tilt, speed, horizon)};
}
