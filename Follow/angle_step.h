// The step of the angles that the board's line takes: whole degrees for an
// older firmware or one that did not answer, twentieths of a degree for one
// whose answer says it takes fractions. A twentieth (0.05 degree, half a
// microsecond of pulse) is finer than any hobby servo turns, and short on
// the line: at most two decimals.
#pragma once

#include <string>

#include "Follow/pose.h"

enum class AngleStep { whole, twentieth };

// What a board of that firmware version takes (Board/host/board_answer.h).
AngleStep angle_step_of(const std::string& version);

// The nearest angle on the step, in hundredths of a degree.
int on_step(double degrees, AngleStep step);
CentiPose on_step(Pose pose, AngleStep step);
