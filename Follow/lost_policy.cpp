#include "Follow/lost_policy.h"

#include <cmath>

#include "Board/servos.h"

bool lost_mode_named(const std::string& name, LostMode& mode)
{
    if (name == "hold")
        mode = LostMode::hold;
    else if (name == "home")
        mode = LostMode::home;
    else if (name == "sweep")
        mode = LostMode::sweep;
    else
        return false;
    return true;
}

namespace {

// A triangle wave between lo and hi, starting at `from` and heading `up`.
double bounce(double from, bool up, double travelled, double lo, double hi)
{
    const double span = hi - lo;
    // Unfold to a position on a circuit of length 2 span, from lo upward.
    double s = up ? from - lo : 2 * span - (from - lo);
    s = std::fmod(s + travelled, 2 * span);
    return s <= span ? lo + s : hi - (s - span);
}

}  // namespace

Pose sweep_pose(Pose from, double elapsed)
{
    const double lo = SERVO_MIN_ANGLE, hi = SERVO_MAX_ANGLE;
    const bool up = hi - from.pan < from.pan - lo;  // toward the nearer end
    const double travelled = LostPolicy::kSweepSpeed * elapsed;
    Pose p;
    p.pan = bounce(from.pan, up, travelled, lo, hi);
    // The pan passes so far: each end reached turns tilt one row further.
    const double first_end = up ? hi - from.pan : from.pan - lo;
    const int ends = travelled < first_end ? 0 : 1 + int((travelled - first_end) / (hi - lo));
    p.tilt = bounce(from.tilt, true, ends * LostPolicy::kSweepRow, lo, hi);
    return p;
}

std::optional<Pose> LostPolicy::update(double now, bool seen, Pose commanded)
{
    if (seen) {
        lost_since_.reset();
        searching_ = false;
        return std::nullopt;
    }
    if (!lost_since_) lost_since_ = now;
    if (now - *lost_since_ < hold_ || mode_ == LostMode::hold) return std::nullopt;
    if (!searching_) {
        searching_ = true;
        sweep_from_ = commanded;
    }
    if (mode_ == LostMode::home) return Pose{REST_PAN, REST_TILT};
    return sweep_pose(sweep_from_, now - *lost_since_ - hold_);
}
