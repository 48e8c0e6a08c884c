#include "Follow/pose_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Board/servo_motion.h"

namespace {

Pose slewed_pose(Pose from, Pose to, double speed, double elapsed)
{
    return {slewed(from.pan, to.pan, speed, elapsed), slewed(from.tilt, to.tilt, speed, elapsed)};
}

// The larger of the two axes' distances from `nominal` to a and to b.
double farthest(Pose nominal, Pose a, Pose b)
{
    return std::max({std::abs(nominal.pan - a.pan), std::abs(nominal.tilt - a.tilt),
                     std::abs(nominal.pan - b.pan), std::abs(nominal.tilt - b.tilt)});
}

}  // namespace

PoseHistory::PoseHistory(Pose start, double speed, double spread) : speed_(speed), spread_(spread)
{
    entries_.push_back({-std::numeric_limits<double>::infinity(), start, start, start});
}

void PoseHistory::command(double at, Pose angles)
{
    const Entry& last = entries_.back();
    at = std::max(at, last.time);
    const double elapsed = at - last.time;
    const Pose nominal =
        std::isinf(elapsed) ? last.target : slewed_pose(last.nominal, last.target, speed_, elapsed);
    const Pose slow = std::isinf(elapsed)
                          ? last.target
                          : slewed_pose(last.slow, last.target, kSlowestServo, elapsed);
    entries_.push_back({at, angles, nominal, slow});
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

Pose PoseHistory::at(double t) const
{
    const Entry& e = entry_at(t);
    if (std::isinf(e.time)) return e.target;
    return slewed_pose(e.nominal, e.target, speed_, t - e.time);
}

Pose PoseHistory::slow_at(double t) const
{
    const Entry& e = entry_at(t);
    if (std::isinf(e.time)) return e.target;
    return slewed_pose(e.slow, e.target, kSlowestServo, t - e.time);
}

double PoseHistory::uncertainty(double t) const
{
    // The slowest servo acting as late as it may; an instant one, as early
    // as it may, stands at its target.
    return farthest(at(t), slow_at(t - spread_), entry_at(t + spread_).target);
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
