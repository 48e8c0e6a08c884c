/*
 * Steers toward wanted_ in slew-limited steps, each starting from the pose the history reckons for
 * now. Messages that really go out are fed back into that history, so the next step builds on
 * them.
 */
#include "Follow/manual_drive.h"

#include <cmath>

#include "Follow/slew_limit.h"

namespace {

// Whole degrees, which every board takes, in the writer's hundredths.
CentiPose whole(Pose p) { return {int(std::lround(p.pan)) * 100, int(std::lround(p.tilt)) * 100}; }

}  // namespace

ManualDrive::ManualDrive(const FollowSettings& settings, Pose standing)
    : s_(settings), history_(standing, settings.servo_speed, settings.servo_wait),
      writer_(std::nullopt), standing_(standing), wanted_(standing)
{
}

std::optional<LineWriter::Message> ManualDrive::take(double now)
{
    writer_.offer(whole(slew_limited(history_.at(now), wanted_, s_.servo_speed, s_.horizon)));
    std::optional<LineWriter::Message> m = writer_.take(now);
    // Only a taken message moves the reckoned pose; each servo starts servo_wait after its own
    // line has arrived.
    if (m)
        history_.command(m->pan_by + s_.servo_wait, m->sent_by + s_.servo_wait,
                         in_degrees(m->angles));
    return m;
}

WholePose ManualDrive::commanded() const
{
    // Before the first message the writer has no last angles, so the standing pose answers.
    const CentiPose c = writer_.last().value_or(whole(standing_));
    return {int(std::lround(c.pan / 100.0)), int(std::lround(c.tilt / 100.0))};
}
