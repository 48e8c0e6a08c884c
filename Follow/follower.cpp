#include "Follow/follower.h"

#include <algorithm>
#include <cmath>

#include "Follow/showing_capture.h"
#include "Follow/slew_limit.h"

namespace {

Pose as_pose(CentiPose p) { return in_degrees(p); }

CentiPose in_hundredths(WholePose p) { return {p.pan * 100, p.tilt * 100}; }

Pace pace_of(bool moving) { return moving ? Pace::moving : Pace::still; }

}  // namespace

Follower::Follower(const FollowSettings& settings, WholePose start, BoardPose board)
    : s_(settings),
      history_(as_pose(in_hundredths(start)),
               ServoModel(settings.servos, settings.servo_speed, settings.servo_dead_band),
               settings.servo_wait),
      writer_(board == BoardPose::at_start ? std::optional<CentiPose>(in_hundredths(start))
                                           : std::nullopt),
      pan_(s_.filter), tilt_(s_.filter), pan_band_(settings.dead_enter, settings.dead_leave),
      tilt_band_(settings.dead_enter, settings.dead_leave),
      pan_motion_(settings.moving_window, settings.moving),
      tilt_motion_(settings.moving_window, settings.moving), lost_(settings.lost, settings.hold),
      servo_band_(settings.servo_dead_band),
      smooth_(settings.smooth, as_pose(in_hundredths(start))), commanded_(in_hundredths(start))
{
    if (settings.lens == Lens::assumed) lens_.emplace(settings.wiring, kDefaultFieldOfView);
}

bool Follower::show_lens(double captured, const Seen& target)
{
    if (!lens_) return false;
    // At rest at the told speed. A slower servo still turning would move the
    // target across the picture from frame to frame, which the learner's
    // stillness check refuses: waiting for the slowest servo's rest as well
    // would only put a second turn's wait into every step.
    if (history_.timing_uncertainty(captured) <= 1e-9)
        return lens_->at_rest(history_.at(captured), target.dx);
    lens_->turning();
    return false;
}

double Follower::pose_doubt(double captured) const
{
    if (lens_ && lens_->seen_still()) return history_.timing_uncertainty(captured);
    return history_.uncertainty(captured);
}

void Follower::forget_motion()
{
    pan_.reset();
    tilt_.reset();
    pan_motion_.reset();
    tilt_motion_.reset();
}

Pose Follower::cautious(Pose wanted, double captured, Paces paces) const
{
    if (!lens_ || lens_->sure()) return wanted;
    // A moving target is followed on the guessed scale, as it must be to
    // keep up: the share is for corrections toward a still one, the turns
    // the scale is learned from.
    const bool pan_still = paces.pan == Pace::still, tilt_still = paces.tilt == Pace::still;
    // Each share from where a turn ended: from a frame within the turn, the
    // shares would add up to the whole way on the guessed scale.
    const bool turned = pose_doubt(captured) > 1e-9 && aim_;
    const Pose from = turned ? aim_->wanted : history_.at(captured);
    const double share = turned ? 0 : s_.unsure_share;
    return {pan_still ? from.pan + share * (wanted.pan - from.pan) : wanted.pan,
            tilt_still ? from.tilt + share * (wanted.tilt - from.tilt) : wanted.tilt};
}

void Follower::frame(double captured, std::optional<Seen> target, double now)
{
    if (last_capture_ && captured > *last_capture_)
        interval_ = std::min(captured - *last_capture_, 0.2);
    last_capture_ = captured;
    history_.forget_before(captured - 2);
    if (const std::optional<Pose> search =
            lost_.update(now, target.has_value(), as_pose(commanded_))) {
        forget_motion();
        steer(*search, now, {Pace::moving, Pace::moving});
        aim_.reset();
        return;
    }
    // A frame without the target moves nothing.
    if (!target) return;
    // A new scale moves every bearing, and a picked or newly found target is
    // a new place: the filters start again from the frame's.
    if (show_lens(captured, *target)) forget_motion();
    if (target->fresh) {
        pan_.reset();
        tilt_.reset();
    }
    // Only a measured frame sets where to steer: one whose pose is not known
    // well enough leaves that as it stands, so that the prediction never
    // runs on while nothing checks it. The servos are still steered on
    // toward it, as far as the slew limit lets them from where they stand
    // now: else a long turn would stop at each limit until the frames
    // showed the servos at rest again.
    const double unsure = pose_doubt(captured);
    if (unsure > s_.usable) {
        if (aim_) hold_aim(now, captured);
        return;
    }
    const PoseKnown known = unsure <= s_.trusted ? PoseKnown::closely : PoseKnown::roughly;
    // That uncertainty is the extreme, a servo as slow as any acting as late
    // as it may: taken as three standard deviations. But a frame whose
    // bearing agrees with the prediction from a pose servos of the told
    // speed may have had is measured from that pose, as sure: a slower
    // servo, or the board acting at another instant, would have shown the
    // target elsewhere. On a target in motion that is most frames. Any other
    // is measured from the pose the board's timing gives on average: a step
    // the board may have taken just before the capture or just after it
    // counts by the share of the board's spread it falls in, not as taken,
    // so that a frame a whole step off does not lurch the filter's rate and
    // acceleration.
    const std::optional<Pose> confirmed = confirmed_pose(captured, *target);
    const Pose from = confirmed ? *confirmed : history_.spread_mean(captured);
    const Pose b = bearing(from, target->dx, target->dy, wiring());
    const double extra =
        std::hypot(confirmed ? 0 : unsure / 3, target->error * s_.wiring.degrees_per_pixel);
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
    // band.
    const Showing at = showing(now, captured);
    const Paces paces{pace_of(pan_motion_.moving(now, pan_.at(captured))),
                      pace_of(tilt_motion_.moving(now, tilt_.at(captured)))};
    // Servos that trail a moving angle by their loop's lag are told it that
    // much ahead.
    const double lead = history_.servos().lag();
    const Pose wanted = cautious({pan_.at(paces.pan == Pace::moving ? at.pan + lead : captured),
                                  tilt_.at(paces.tilt == Pace::moving ? at.tilt + lead : captured)},
                                 captured, paces);
    steer(wanted, now, paces);
    aim_ = Aim{wanted, paces, at};
}

std::optional<Pose> Follower::confirmed_pose(double captured, const Seen& target) const
{
    const PoseHistory::ToldPoses told = history_.told_poses(captured);
    std::optional<Pose> found;
    for (const Pose& p : {told.on_time, told.late, told.early}) {
        const Pose b = bearing(p, target.dx, target.dy, wiring());
        if (!pan_.agrees(captured, b.pan, s_.agreement)
            || !tilt_.agrees(captured, b.tilt, s_.agreement))
            continue;
        if (!found)
            found = p;
        else if (std::max(std::abs(found->pan - p.pan), std::abs(found->tilt - p.tilt))
                 > s_.trusted)
            return std::nullopt;
    }
    return found;
}

void Follower::hold_aim(double now, double captured)
{
    // A moving axis's aim goes on at the rate the filter holds, by a frame
    // at most for each frame: held still, it falls behind a steady target by
    // as much as the frames cannot measure, and the next measured frame's
    // larger turn leaves more frames unmeasured. Each held aim is the next
    // one's start: from the last measured aim, a second unmeasured frame in
    // a row would send the first one's aim again, and the mount would stand
    // still for a frame.
    const Showing at = showing(now, captured);
    const auto on = [&](double since, double rate) {
        return rate * std::clamp(since, 0.0, interval_);
    };
    Pose wanted = aim_->wanted;
    if (aim_->paces.pan == Pace::moving) wanted.pan += on(at.pan - aim_->at.pan, pan_.rate());
    if (aim_->paces.tilt == Pace::moving) wanted.tilt += on(at.tilt - aim_->at.tilt, tilt_.rate());
    steer(wanted, now, aim_->paces);
    aim_ = Aim{wanted, aim_->paces, at};
}

std::optional<Follower::Expected> Follower::expected(double captured) const
{
    if (!pan_.valid() || !tilt_.valid()) return std::nullopt;
    const Pose at = history_.at(captured);
    const PixelOffset o = offset_in_frame(at, {pan_.at(captured), tilt_.at(captured)}, s_.wiring);
    // The pose's uncertainty is its extreme, three sigmas.
    const double spread = std::hypot(std::max(pan_.sigma_at(captured), tilt_.sigma_at(captured)),
                                     history_.uncertainty(captured) / 3, s_.filter.noise);
    return Expected{o.dx, o.dy, spread / s_.wiring.degrees_per_pixel};
}

void Follower::steer(Pose wanted, double now, Paces paces)
{
    const Pose aim = smooth_.toward(wanted, now);
    const Pose limited = slew_limited(history_.at(now), aim, s_.servo_speed, s_.horizon);
    const Pose held = as_pose(commanded_);
    CentiPose next = commanded_;
    // Each axis on its own: a still tilt stays silent while pan follows.
    if (pan_band_.corrects(limited.pan - held.pan) || paces.pan == Pace::moving)
        next.pan = on_step(limited.pan, s_.board_step);
    if (tilt_band_.corrects(limited.tilt - held.tilt) || paces.tilt == Pace::moving)
        next.tilt = on_step(limited.tilt, s_.board_step);
    // And on a still axis only what reaches a servo: within its own dead
    // band of the angle it holds, a command moves nothing. A moving axis's
    // servo is still turning toward its last angle, or stopped short of it
    // by up to its dead band in the motion's direction, so each finer step
    // reaches it: held back, the mount would lag by up to the band.
    if (paces.pan == Pace::still && !servo_band_.moves(commanded_.pan, next.pan))
        next.pan = commanded_.pan;
    if (paces.tilt == Pace::still && !servo_band_.moves(commanded_.tilt, next.tilt))
        next.tilt = commanded_.tilt;
    commanded_ = next;
    writer_.offer(next);
}

Follower::Showing Follower::showing(double now, double captured) const
{
    // The board sets each servo as its line ends: pan's first.
    const std::string bytes = message_bytes(commanded_);
    return {shown_at(now, bytes.find('\n') + 1, captured), shown_at(now, bytes.size(), captured)};
}

double Follower::shown_at(double now, std::size_t bytes, double captured) const
{
    const double leaves = now + static_cast<double>(bytes) / LineWriter::kBytesPerSecond;
    return showing_capture(leaves, leaves + 2 * s_.servo_wait, captured, interval_);
}

std::optional<LineWriter::Message> Follower::take(double now)
{
    std::optional<LineWriter::Message> m = writer_.take(now);
    // Each servo acts on its own line, once that line has left.
    if (m)
        history_.command(m->pan_by + s_.servo_wait, m->sent_by + s_.servo_wait, as_pose(m->angles));
    return m;
}
