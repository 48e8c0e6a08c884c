/*
 * Rounds servo angles to the step that the board's firmware version takes, given in hundredths of
 * a degree for either step.
 */
#include "Follow/angle_step.h"

#include <cmath>

#include "Board/host/board_answer.h"

namespace {

int hundredths_per_step(AngleStep step) { return step == AngleStep::twentieth ? 5 : 100; }

}  // namespace

AngleStep angle_step_of(const std::string& version)
{
    return takes_fractions(version) ? AngleStep::twentieth : AngleStep::whole;
}

int on_step(double degrees, AngleStep step)
{
    const int size = hundredths_per_step(step);
    // 12.34 degrees becomes 1235 in twentieths and 1200 in whole degrees.
    return static_cast<int>(std::lround(degrees * 100 / size)) * size;
}

CentiPose on_step(Pose pose, AngleStep step)
{
    return {on_step(pose.pan, step), on_step(pose.tilt, step)};
}
