// The follower's band follows its target's colour through the light's
// changes, as the loop feeds it: each frame located with the band as it
// stands, then its target's pixels learned from. Synthetic frames at 30 a
// second on the test's own clock: a disc whose colour moves from one HSV
// to another over a ramp, then holds.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Follow/adaptive_band.h"
#include "Follow/frame_seen.h"

namespace {

constexpr double kFrameRate = 30;
constexpr Band kUser = kBuiltInBand;  // hue 20 to 30, saturation and value from 100

cv::Scalar bgr_of(const cv::Vec3d& hsv)
{
    cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(hsv[0], hsv[1], hsv[2])), bgr;
    cv::cvtColor(pixel, bgr, cv::COLOR_HSV2BGR);
    const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
    return {double(c[0]), double(c[1]), double(c[2])};
}

// A room's blue-grey wall, the target at its middle; `distractor`: a
// larger patch of another colour beside it. The locator smooths the HSV
// frame: the target's rim blends its hue with the wall's, here away from
// the band, as a grey's hue of 0 would not.
const cv::Scalar kWall(80, 60, 60);
cv::Mat frame_of(const cv::Vec3d& target, const cv::Vec3d* distractor = nullptr)
{
    cv::Mat frame(240, 320, CV_8UC3, kWall);
    cv::circle(frame, {160, 120}, 20, bgr_of(target), cv::FILLED);
    if (distractor)
        cv::rectangle(frame, cv::Rect(220, 60, 80, 120), bgr_of(*distractor), cv::FILLED);
    return frame;
}

struct Drift {
    const char* name;
    cv::Vec3d from, to;  // the target's HSV
    int ramp, hold;      // frames
    bool followed;       // still seen at the end by the adapting band
};
void PrintTo(const Drift& d, std::ostream* os) { *os << d.name; }

// Each frame as the loop takes it; whether the target was seen in the last.
bool run(const Drift& d, AdaptiveBand& band)
{
    bool seen = false;
    for (int n = 0; n < d.ramp + d.hold; ++n) {
        const double share = std::min(1.0, double(n) / d.ramp);
        const FrameSeen s = locate_target(frame_of(d.from + (d.to - d.from) * share), band.band());
        band.observe(n / kFrameRate, s.hsv, s.target);
        seen = s.offset.has_value();
    }
    return seen;
}

// The band never leaves the user's by more than the limits.
void expect_within_limits(const Band& b)
{
    EXPECT_LE(std::abs(b.LowH - kUser.LowH), kHueReach);
    EXPECT_EQ(b.HighH - b.LowH, kUser.HighH - kUser.LowH);
    EXPECT_GE(b.LowS, std::max(kLowestFloor, int(kUser.LowS * kFloorShare)));
    EXPECT_GE(b.LowV, std::max(kLowestFloor, int(kUser.LowV * kFloorShare)));
    EXPECT_EQ(b.HighS, kUser.HighS);
    EXPECT_EQ(b.HighV, kUser.HighV);
}

class BandAdapt : public testing::TestWithParam<Drift> {};

TEST_P(BandAdapt, FollowsTheTargetWithinItsLimitsWhereTheUsersBandLosesIt)
{
    const Drift& d = GetParam();
    AdaptiveBand adapting(kUser, true), fixed(kUser, false);
    EXPECT_EQ(run(d, adapting), d.followed);
    EXPECT_FALSE(run(d, fixed));
    EXPECT_EQ(fixed.band(), kUser);
    expect_within_limits(adapting.band());
}

INSTANTIATE_TEST_SUITE_P(
    Light, BandAdapt,
    testing::Values(
        // A lamp switched off: one stop less, the value halves.
        Drift{"lamp_off", {25, 230, 180}, {25, 230, 90}, 90, 60, true},
        // The white balance drifts the hue by a few units.
        Drift{"hue_drift", {25, 230, 220}, {33, 230, 220}, 120, 60, true},
        Drift{"hue_past_the_limit", {25, 230, 220}, {38, 230, 220}, 180, 60, false},
        Drift{"value_past_the_floor", {25, 230, 180}, {25, 230, 35}, 150, 60, false},
        // Saturation washed out, as a warm lamp does to a yellow.
        Drift{"saturation_fades", {25, 180, 220}, {25, 80, 220}, 120, 60, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A larger patch that joins the target's pixels in the band for half a
// second, and frames without the target, teach the band nothing.
TEST(BandAdapt, NotFromADoubtfulOrAnEmptyFrame)
{
    AdaptiveBand band(kUser, true);
    const cv::Vec3d target{25, 230, 220}, distractor{28, 230, 110};
    const auto take = [&](const cv::Mat& frame, double at) {
        const FrameSeen s = locate_target(frame, band.band());
        band.observe(at, s.hsv, s.target);
    };
    for (int n = 0; n < 90; ++n) take(frame_of(target), n / kFrameRate);
    const Band settled = band.band();
    for (int n = 90; n < 105; ++n) take(frame_of(target, &distractor), n / kFrameRate);
    EXPECT_EQ(band.band(), settled);
    const cv::Mat nothing(240, 320, CV_8UC3, kWall);
    for (int n = 105; n < 165; ++n) take(nothing, n / kFrameRate);
    EXPECT_EQ(band.band(), settled);
}

}  // namespace
