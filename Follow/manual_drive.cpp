#include "Follow/manual_drive.h"

#include <cmath>

#include "Follow/slew_limit.h"

namespace {

WholePose whole(Pose p) { return {int(std::lround(p.pan)), int(std::lround(p.tilt))}; }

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
    if (m)
        history_.command(m->sent_by + s_.servo_wait,
                         {double(m->angles.pan), double(m->angles.tilt)});
    return m;
}

WholePose ManualDrive::commanded() const { return writer_.last().value_or(whole(standing_)); }
