// The bearing of a target from its offset and the pose at capture.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core/types.hpp>

#include "Follow/bearing.h"

namespace {

TEST(Bearing, DegreesPerPixelFromTheFieldOfView)
{
    // 640 pixels across 60 degrees: a pinhole whose focal length is
    // 320 / tan(30 degrees), 554.3 pixels.
    const Wiring w = default_wiring(640);
    EXPECT_NEAR(w.degrees_per_pixel, std::atan(1 / 554.256) * 180 / M_PI, 1e-4);
    EXPECT_NEAR(offset_angle(320, w.degrees_per_pixel), 30, 1e-9);  // the frame's edge
    EXPECT_NEAR(offset_angle(-320, w.degrees_per_pixel), -30, 1e-9);
}

struct Wired {
    const char* name;
    bool swapped;
    int pan_sign, tilt_sign;
    Pose expected;  // for a target 320 px right, 0 px below, at pose 100, 90
};
void PrintTo(const Wired& w, std::ostream* os) { *os << w.name; }

class BearingWiring : public testing::TestWithParam<Wired> {};

TEST_P(BearingWiring, TheServoThatMovesTheTargetAlongXTurnsAgainstIt)
{
    Wiring w = default_wiring(640);
    w.swapped = GetParam().swapped;
    w.pan_sign = GetParam().pan_sign;
    w.tilt_sign = GetParam().tilt_sign;
    const Pose b = bearing({100, 90}, 320, 0, w);
    EXPECT_NEAR(b.pan, GetParam().expected.pan, 1e-9);
    EXPECT_NEAR(b.tilt, GetParam().expected.tilt, 1e-9);
}

// Where the follower expects its target in a frame: a bearing's offset
// gives that bearing back, off to the side and below alike.
TEST_P(BearingWiring, TheOffsetInTheFrameGivesTheBearingBack)
{
    Wiring w = default_wiring(640);
    w.swapped = GetParam().swapped;
    w.pan_sign = GetParam().pan_sign;
    w.tilt_sign = GetParam().tilt_sign;
    for (const cv::Point2d px :
         {cv::Point2d(320, 0), cv::Point2d(-160, 120), cv::Point2d(7.5, -200)}) {
        const PixelOffset o = offset_in_frame({100, 90}, bearing({100, 90}, px.x, px.y, w), w);
        EXPECT_NEAR(o.dx, px.x, 1e-6);
        EXPECT_NEAR(o.dy, px.y, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wirings, BearingWiring,
    testing::Values(Wired{"desk", false, +1, -1, {70, 90}},  // lower pan turns the view right
                    Wired{"inverted_pan", false, -1, -1, {130, 90}},
                    Wired{"swapped", true, +1, -1, {100, 120}},  // tilt moves it along x, upward
                    Wired{"swapped_inverted", true, +1, +1, {100, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bearing, AlongYTheTiltTurns)
{
    const Wiring w = default_wiring(640);
    // Below the centre: the desk's tilt rises to turn the view down.
    const Pose b = bearing({100, 100}, 0, 100, w);
    EXPECT_EQ(b.pan, 100);
    EXPECT_NEAR(b.tilt, 100 + offset_angle(100, w.degrees_per_pixel), 1e-9);
}

// Off to the side as well, the row's ray rises less steeply: the tilt, on
// the pan, turns by its angle above the pan's plane.
TEST(Bearing, OffToTheSideTheTiltTurnsByTheRaysElevation)
{
    const Wiring w = default_wiring(640);
    const double f = 320 / std::tan(30 * M_PI / 180);
    const Pose b = bearing({100, 100}, 160, 120, w);
    EXPECT_NEAR(b.pan, 100 - std::atan(160 / f) * 180 / M_PI, 1e-9);
    EXPECT_NEAR(b.tilt, 100 + std::atan2(120, std::hypot(160, f)) * 180 / M_PI, 1e-9);
    EXPECT_LT(b.tilt, 100 + offset_angle(120, w.degrees_per_pixel) - 0.3);
}

}  // namespace
