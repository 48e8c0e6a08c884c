// What the servos can do: the angle commanded lies within the servo range
// and no further from where the servos stand than they turn in `horizon`
// seconds, the time until the next command. A command further off moves
// them no faster, and leaves the pose estimate a guess.
#pragma once

#include "Follow/pose.h"

double slew_limited(double standing, double wanted, double speed, double horizon);
Pose slew_limited(Pose standing, Pose wanted, double speed, double horizon);
