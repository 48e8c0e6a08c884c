#include "Follow/pose_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Board/servo_motion.h"

namespace {

// The larger of the two axes' distances from `nominal` to a and to b.
double farthest(Pose nominal, Pose a, Pose b)
{
    return std::max({std::abs(nominal.pan - a.pan), std::abs(nominal.tilt - a.tilt),
                     std::abs(nominal.pan - b.pan), std::abs(nominal.tilt - b.tilt)});
}

}  // namespace

PoseHistory::PoseHistory(Pose start, double speed, double spread)
    : PoseHistory(start, ServoModel(ServoKind::ideal, speed, 0), spread)
{
}

PoseHistory::PoseHistory(Pose start, const ServoModel& servos, double spread)
    : servos_(servos), slowest_(servos.slowest(kSlowestServo)), fastest_(servos.fastest()),
      spread_(spread)
{
    const Axes at_rest{{start.pan, 0}, {start.tilt, 0}};
    entries_.push_back(
        {-std::numeric_limits<double>::infinity(), start, at_rest, at_rest, at_rest});
}

void PoseHistory::command(double at, Pose angles)
{
    const Entry& last = entries_.back();
    at = std::max(at, last.time);
    const double elapsed = at - last.time;
    if (std::isinf(elapsed)) {
        entries_.push_back({at, angles, last.nominal, last.slow, last.fast});
        return;
    }
    const auto moved = [&](const ServoModel& servos, const Axes& from) {
        return Axes{servos.after(from.pan, last.target.pan, elapsed),
                    servos.after(from.tilt, last.target.tilt, elapsed)};
    };
    entries_.push_back({at, angles, moved(servos_, last.nominal), moved(slowest_, last.slow),
                        moved(fastest_, last.fast)});
}

void PoseHistory::command(double pan_at, double tilt_at, Pose angles)
{
    command(pan_at, {angles.pan, commanded().tilt});
    command(tilt_at, angles);
}

const PoseHistory::Entry& PoseHistory::entry_at(double t) const
{
    // The last command given at or before t; the start when there is none.
    auto after = std::upper_bound(entries_.begin() + 1, entries_.end(), t,
                                  [](double time, const Entry& e) { return time < e.time; });
    return *(after - 1);
}

Pose PoseHistory::pose_at(double t, const ServoModel& servos, Axes Entry::*axes) const
{
    const Entry& e = entry_at(t);
    if (std::isinf(e.time)) return e.target;
    const Axes& from = e.*axes;
    return {servos.after(from.pan, e.target.pan, t - e.time).angle,
            servos.after(from.tilt, e.target.tilt, t - e.time).angle};
}

Pose PoseHistory::at(double t) const { return pose_at(t, servos_, &Entry::nominal); }

double PoseHistory::uncertainty(double t) const
{
    // The slowest servo acting as late as it may; the fastest, as early.
    return farthest(at(t), pose_at(t - spread_, slowest_, &Entry::slow),
                    pose_at(t + spread_, fastest_, &Entry::fast));
}

double PoseHistory::timing_uncertainty(double t) const
{
    const ToldPoses p = told_poses(t);
    return farthest(p.on_time, p.late, p.early);
}

PoseHistory::ToldPoses PoseHistory::told_poses(double t) const
{
    // Every command acting late by the spread is the whole history later.
    return {at(t), at(t - spread_), at(t + spread_)};
}

Pose PoseHistory::spread_mean(double t) const
{
    // Sampled at a twentieth of the spread either way: a servo's step then
    // counts to a fortieth of its size.
    constexpr int kSamples = 20;
    Pose sum{0, 0};
    for (int i = -kSamples; i <= kSamples; ++i) {
        const Pose p = at(t + spread_ * i / kSamples);
        sum.pan += p.pan;
        sum.tilt += p.tilt;
    }
    const double n = 2 * kSamples + 1;
    return {sum.pan / n, sum.tilt / n};
}

void PoseHistory::forget_before(double t)
{
    while (entries_.size() > 1 && entries_[1].time <= t) entries_.pop_front();
}
