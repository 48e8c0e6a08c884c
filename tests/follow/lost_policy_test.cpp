// Without the target: hold, home or sweep after --hold seconds.
#include <gtest/gtest.h>

#include "Board/servos.h"
#include "Follow/lost_policy.h"

namespace {

// The hold counts from the first frame without the target, not from the last sighting: missed at
// 10.5 with a hold of 1 s, it runs out at 11.5, though the target was last seen at 10.0.
TEST(LostPolicy, NothingMovesBeforeTheHoldRunsOut)
{
    for (LostMode mode : {LostMode::hold, LostMode::home, LostMode::sweep}) {
        LostPolicy p(mode, 1);
        EXPECT_FALSE(p.update(10.0, true, {80, 90}));
        EXPECT_FALSE(p.update(10.5, false, {80, 90}));
        EXPECT_FALSE(p.update(11.49, false, {80, 90}));
        EXPECT_EQ(p.update(11.5, false, {80, 90}).has_value(), mode != LostMode::hold);
    }
}

TEST(LostPolicy, HomeIsTheRestPose)
{
    LostPolicy p(LostMode::home, 0.5);
    // This first miss starts the clock; 0.6 s later the 0.5 s hold is over.
    p.update(0, false, {80, 90});
    const auto at = p.update(0.6, false, {80, 90});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->pan, REST_PAN);
    EXPECT_EQ(at->tilt, REST_TILT);
}

TEST(LostPolicy, SweepStaysInRangeAndStopsOnceSeen)
{
    LostPolicy p(LostMode::sweep, 1);
    p.update(0, false, {100, 100});
    double low = 1e9, high = -1e9, tilt_low = 1e9, tilt_high = -1e9;
    Pose last{100, 100};
    // Frame 30 is t = 1 s, the very end of the hold, so each step up to 40 s must give a pose.
    for (int i = 30; i < 30 * 40; ++i) {
        const auto at = p.update(i / 30.0, false, {100, 100});
        ASSERT_TRUE(at);
        EXPECT_LE(std::abs(at->pan - last.pan), LostPolicy::kSweepSpeed / 30 + 1e-9);  // slowly
        last = *at;
        low = std::min(low, at->pan), high = std::max(high, at->pan);
        tilt_low = std::min(tilt_low, at->tilt), tilt_high = std::max(tilt_high, at->tilt);
    }
    // Exact on purpose: the sweep has to reach both ends of the range, not just come near them.
    EXPECT_EQ(low, SERVO_MIN_ANGLE);
    EXPECT_EQ(high, SERVO_MAX_ANGLE);
    EXPECT_GE(tilt_low, SERVO_MIN_ANGLE);
    EXPECT_LE(tilt_high, SERVO_MAX_ANGLE);
    EXPECT_GT(tilt_high - tilt_low, LostPolicy::kSweepRow);  // rows on tilt too
    EXPECT_TRUE(p.searching());
    EXPECT_FALSE(p.update(40, true, last));
    EXPECT_FALSE(p.searching());
    // Missed again at 40.5, it waits until 41.5.
    EXPECT_FALSE(p.update(40.5, false, last));  // a fresh hold begins
}

}  // namespace
