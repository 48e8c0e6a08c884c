/*
 * Keeps a running pixel count of the target, and lets a frame whose size agrees with it feed the
 * colour memory, from which the hue bounds and the two floors are worked out. The bounds start
 * from the user's band each time, not from the last adapted one, so shifts cannot add up.
 */
#include "Follow/adaptive_band.h"

#include <algorithm>
#include <cmath>

namespace {

int rounded(double v) { return static_cast<int>(std::lround(v)); }

// A lower bound `spreads` below the mean, between its limit and the user's.
int floor_under(double mean, double spread, int user)
{
    // A user's floor of 60 may sink to max(40, 30) = 40. One of 30 stays at 30, and the outer min
    // keeps the clamp's lower limit from passing its upper one.
    const int lowest = std::min(user, std::max(kLowestFloor, rounded(user * kFloorShare)));
    return std::clamp(rounded(mean - kFloorSpreads * spread), lowest, user);
}

}  // namespace

std::string band_adapt_limits()
{
    return "hue at most " + std::to_string(kHueReach)
           + " either way, the saturation and value floors\ndown to half, never below "
           + std::to_string(kLowestFloor);
}

AdaptiveBand::AdaptiveBand(const Band& user, bool follows)
    : user_(user), band_(user), follows_(follows), colour_(kColourTimeConstant)
{
}

void AdaptiveBand::observe(double at, const cv::Mat& hsv, const cv::Mat& target)
{
    if (!follows_ || target.empty()) return;
    const int pixels = cv::countNonZero(target);
    // Judged before this frame's count enters the average, which would otherwise already lean
    // toward it.
    const bool doubt = doubtful(pixels);
    // The size follows every frame seen: a target that came closer is
    // trusted again once the size has caught up.
    const double w = pixels_ > 0 ? moving_weight(at - seen_at_, kColourTimeConstant) : 1;
    pixels_ += w * (pixels - pixels_);
    seen_at_ = at;
    if (doubt) return;
    colour_.take(at, hsv, target);
    recentre();
}

bool AdaptiveBand::doubtful(int pixels) const
{
    if (pixels < kFewestPixels) return true;
    // With a running size of 100, counts from 50 to 200 pass.
    return pixels_ > 0 && (pixels > pixels_ * kSuddenGrowth || pixels * kSuddenGrowth < pixels_);
}

void AdaptiveBand::recentre()
{
    const cv::Vec3d mean = colour_.mean(), spread = colour_.spread();
    const int shift =
        rounded(std::clamp(mean[0] - (user_.LowH + user_.HighH) / 2.0,
                           -static_cast<double>(kHueReach), static_cast<double>(kHueReach)));
    band_.LowH = std::clamp(user_.LowH + shift, 0, kHueTop);
    band_.HighH = std::clamp(user_.HighH + shift, 0, kHueTop);
    band_.LowS = floor_under(mean[1], spread[1], user_.LowS);
    band_.LowV = floor_under(mean[2], spread[2], user_.LowV);
}
