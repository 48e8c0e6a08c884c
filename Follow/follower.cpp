#include "Follow/follower.h"

#include <cmath>

#include "Follow/showing_capture.h"
#include "Follow/slew_limit.h"

namespace {

Pose as_pose(WholePose p) { return {double(p.pan), double(p.tilt)}; }

Pace pace_of(bool moving) { return moving ? Pace::moving : Pace::still; }

}  // namespace

Follower::Follower(const FollowSettings& settings, WholePose start, BoardPose board)
    : s_(settings), history_(as_pose(start), settings.servo_speed, settings.servo_wait),
      writer_(board == BoardPose::at_start ? std::optional<WholePose>(start) : std::nullopt),
      pan_(s_.filter), tilt_(s_.filter), pan_band_(settings.dead_enter, settings.dead_leave),
      tilt_band_(settings.dead_enter, settings.dead_leave),
      pan_motion_(settings.moving_window, settings.moving),
      tilt_motion_(settings.moving_window, settings.moving), lost_(settings.lost, settings.hold),
      smooth_(settings.smooth, as_pose(start)), commanded_(start)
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
        steer(*search, now, {Pace::moving, Pace::moving});
        aim_.reset();
        return;
    }
    // A frame without the target moves nothing.
    if (!target) return;
    // Only a measured frame sets where to steer: one whose pose is not known
    // well enough leaves that as it stands, so that the prediction never
    // runs on while nothing checks it. The servos are still steered on
    // toward it, as far as the slew limit lets them from where they stand
    // now: else a long turn would stop at each limit until the frames
    // showed the servos at rest again.
    const double unsure = history_.uncertainty(captured);
    if (unsure > s_.usable) {
        if (aim_) steer(aim_->wanted, now, aim_->paces);
        return;
    }
    const Pose b = bearing(history_.at(captured), target->dx, target->dy, s_.wiring);
    const PoseKnown known = unsure <= s_.trusted ? PoseKnown::closely : PoseKnown::roughly;
    // That uncertainty is the extreme, a servo as slow as any acting as late
    // as it may: taken as three standard deviations. But a frame whose pose
    // servos of the told speed would know, and whose bearing agrees with
    // the prediction, is measured as sure: a slower servo would have shown
    // the target elsewhere. On a target in motion that is most frames.
    const bool confirmed = history_.timing_uncertainty(captured) <= s_.trusted
                           && pan_.agrees(captured, b.pan, s_.agreement)
                           && tilt_.agrees(captured, b.tilt, s_.agreement);
    const double extra = confirmed ? 0 : unsure / 3;
    pan_.update(captured, b.pan, extra, known);
    tilt_.update(captured, b.tilt, extra, known);
    if (!pan_.valid()) return;
    // A new place is a step, not a motion: the bearing before it says
    // nothing of how the target moves now. Else the step itself would
    // count as motion for the next half second, bypassing the dead band
    // while the servos settle.
    if (pan_.restarted()) pan_motion_.reset();
    if (tilt_.restarted()) tilt_motion_.reset();
    // A moving target is steered to where it will be at the capture that
    // first shows what is sent now; a still one to where it stands, so that
    // the noise the prediction carries across the delay cannot open the dead
    // band. The board sets each servo as its line ends: pan's first.
    const std::string bytes = message_bytes(commanded_);
    const double pan_at = shown_at(now, bytes.find('\n') + 1, captured);
    const double tilt_at = shown_at(now, bytes.size(), captured);
    const Paces paces{pace_of(pan_motion_.moving(now, pan_.at(captured))),
                      pace_of(tilt_motion_.moving(now, tilt_.at(captured)))};
    steer({pan_.at(paces.pan == Pace::moving ? pan_at : captured),
           tilt_.at(paces.tilt == Pace::moving ? tilt_at : captured)},
          now, paces);
}

void Follower::steer(Pose wanted, double now, Paces paces)
{
    aim_ = Aim{wanted, paces};
    const Pose aim = smooth_.toward(wanted, now);
    const Pose limited = slew_limited(history_.at(now), aim, s_.servo_speed, s_.horizon);
    WholePose next = commanded_;
    // Each axis on its own: a still tilt stays silent while pan follows.
    if (pan_band_.corrects(limited.pan - commanded_.pan) || paces.pan == Pace::moving)
        next.pan = int(std::lround(limited.pan));
    if (tilt_band_.corrects(limited.tilt - commanded_.tilt) || paces.tilt == Pace::moving)
        next.tilt = int(std::lround(limited.tilt));
    commanded_ = next;
    writer_.offer(next);
}

double Follower::shown_at(double now, std::size_t bytes, double captured) const
{
    const double leaves = now + static_cast<double>(bytes) / LineWriter::kBytesPerSecond;
    return showing_capture(leaves, leaves + 2 * s_.servo_wait, captured, interval_);
}

std::optional<LineWriter::Message> Follower::take(double now)
{
    std::optional<LineWriter::Message> m = writer_.take(now);
    if (m) history_.command(m->sent_by + s_.servo_wait, as_pose(m->angles));
    return m;
}
