#include "Follow/follower.h"

#include <cmath>

#include "Follow/slew_limit.h"

namespace {

Pose as_pose(WholePose p) { return {double(p.pan), double(p.tilt)}; }

}  // namespace

Follower::Follower(const FollowSettings& settings, WholePose start, bool known)
    : s_(settings), history_(as_pose(start), settings.servo_speed, settings.servo_wait),
      writer_(known ? std::optional<WholePose>(start) : std::nullopt),
      pan_(settings.filter_time, settings.jump), tilt_(settings.filter_time, settings.jump),
      pan_band_(settings.dead_enter, settings.dead_leave),
      tilt_band_(settings.dead_enter, settings.dead_leave),
      pan_motion_(settings.moving_window, settings.moving),
      tilt_motion_(settings.moving_window, settings.moving), lost_(settings.lost, settings.hold),
      commanded_(start)
{
}

void Follower::frame(double captured, std::optional<Seen> target, double now)
{
    if (last_capture_ && captured > *last_capture_)
        interval_ = std::min(captured - *last_capture_, 0.2);
    last_capture_ = captured;
    history_.forget_before(captured - 2);
    if (const std::optional<Pose> search =
            lost_.update(now, target.has_value(), as_pose(commanded_))) {
        pan_.reset();
        tilt_.reset();
        pan_motion_.reset();
        tilt_motion_.reset();
        steer(*search, now, true, true);
        return;
    }
    // A frame without the target moves nothing.
    if (!target) return;
    if (history_.uncertainty(captured) <= s_.trusted) {
        const Pose b = bearing(history_.at(captured), target->dx, target->dy, s_.wiring);
        pan_.update(captured, b.pan);
        tilt_.update(captured, b.tilt);
    }
    if (!pan_.valid()) return;
    // Where the target will be half way through the frame interval that the
    // servos hold what is sent now, from the moment they act on it.
    const double acts_at =
        now + static_cast<double>(message_bytes(commanded_).size()) / LineWriter::kBytesPerSecond
        + s_.servo_wait + interval_ / 2;
    steer({pan_.at(acts_at), tilt_.at(acts_at)}, now, pan_motion_.moving(now, pan_.at(now)),
          tilt_motion_.moving(now, tilt_.at(now)));
}

void Follower::steer(Pose wanted, double now, bool moving_pan, bool moving_tilt)
{
    const Pose limited = slew_limited(history_.at(now), wanted, s_.servo_speed, s_.horizon);
    WholePose next = commanded_;
    // Each axis on its own: a still tilt stays silent while pan follows.
    if (pan_band_.corrects(limited.pan - commanded_.pan) || moving_pan)
        next.pan = int(std::lround(limited.pan));
    if (tilt_band_.corrects(limited.tilt - commanded_.tilt) || moving_tilt)
        next.tilt = int(std::lround(limited.tilt));
    commanded_ = next;
    writer_.offer(next);
}

std::optional<LineWriter::Message> Follower::take(double now)
{
    std::optional<LineWriter::Message> m = writer_.take(now);
    if (m) history_.command(m->sent_by + s_.servo_wait, as_pose(m->angles));
    return m;
}
