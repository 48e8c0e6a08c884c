// The pose at a frame's capture, from the commands sent and the servos' speed.
#include <gtest/gtest.h>

#include "Follow/pose_history.h"

namespace {

TEST(PoseHistory, SlewingServosStandWhereTheirSpeedTookThem)
{
    // 100 deg/s; pan told 120 at t=1, then 110 at t=1.1 while still on its way.
    PoseHistory h({100, 100}, 100);
    h.command(1.0, {120, 100});
    h.command(1.1, {110, 90});
    struct Case {
        double t, pan, tilt;
    } const cases[] = {
        {0.5, 100, 100},   // before any command: the start
        {1.0, 100, 100},   // the command's own instant: not yet moved
        {1.05, 105, 100},  // half way through its first 0.1 s
        {1.1, 110, 100},   // the second command finds it at 110
        {1.15, 110, 95},   // pan stays there, tilt turns down
        {1.3, 110, 90},    // both arrived
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(h.at(c.t).pan, c.pan, 1e-9) << c.t;
        EXPECT_NEAR(h.at(c.t).tilt, c.tilt, 1e-9) << c.t;
    }
}

TEST(PoseHistory, APoseIsUncertainWhileASlowerServoCouldStillBeTurning)
{
    // 500 deg/s arrives 20 degrees off in 0.04 s; a 60 deg/s servo in 0.33 s.
    PoseHistory h({100, 100}, 500);
    h.command(1.0, {80, 100});
    EXPECT_EQ(h.uncertainty(0.99), 0);
    EXPECT_NEAR(h.uncertainty(1.02), 10, 1e-9);            // 500 deg/s vs an instant servo
    EXPECT_NEAR(h.uncertainty(1.1), 20 - 60 * 0.1, 1e-9);  // vs one of 60 deg/s
    EXPECT_EQ(h.uncertainty(1.0 + 20.0 / 60 + 0.001), 0);  // all of them arrived
}

TEST(PoseHistory, AServoThatActsLateKeepsThePoseUncertainLonger)
{
    // The board acts on a command up to 10 ms either side of its time.
    PoseHistory h({100, 100}, 500, 0.01);
    h.command(1.0, {99, 100});
    EXPECT_NEAR(h.uncertainty(0.995), 1, 1e-9);  // an instant servo may have turned already
    EXPECT_NEAR(h.uncertainty(1.0 + 1.0 / 60 + 0.005), 0.3,
                1e-9);  // a slow one, late, still turning
    EXPECT_EQ(h.uncertainty(1.0 + 1.0 / 60 + 0.0101), 0);
}

TEST(PoseHistory, AtTheToldSpeedOnlyTheBoardsTimingLeavesThePoseUncertain)
{
    // 500 deg/s, acting within 10 ms either side: a degree takes 2 ms.
    PoseHistory h({100, 100}, 500, 0.01);
    h.command(1.0, {99, 100});
    const struct {
        double t, timing;
    } cases[] = {
        {0.989, 0},      // not even an early board has acted
        {0.995, 1},      // an early one has, all the way
        {1.001, 0.5},    // on time, half way
        {1.0115, 0.25},  // a late one is three quarters of the way
        {1.0121, 0},     // and ended
    };
    for (const auto& c : cases) EXPECT_NEAR(h.timing_uncertainty(c.t), c.timing, 1e-9) << c.t;
    // A servo as slow as any is still turning then.
    EXPECT_GT(h.uncertainty(1.0121), 0.5);
}

TEST(PoseHistory, AStepTheBoardMayHaveTakenCountsByItsShareOfTheSpread)
{
    // 500 deg/s, acting within 10 ms either side: a degree takes 2 ms.
    PoseHistory h({100, 100}, 500, 0.01);
    h.command(1.0, {99, 100});
    const struct {
        double t, pan;
    } cases[] = {
        {0.989, 100},   // not even an early board has acted
        {0.995, 99.8},  // taken only if the board acted in the spread's first fifth
        {1.001, 99.5},  // on time, half way: either side as likely
        {1.005, 99.3},  // taken unless it acted in the spread's last third
        {1.0121, 99},   // ended however late
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(h.spread_mean(c.t).pan, c.pan, 0.01) << c.t;
        EXPECT_EQ(h.spread_mean(c.t).tilt, 100) << c.t;
    }
}

TEST(PoseHistory, ForgettingKeepsTheAnswersForLaterTimes)
{
    PoseHistory h({100, 100}, 100);
    h.command(1.0, {120, 100});
    h.command(1.1, {110, 90});
    h.command(5.0, {100, 100});
    const Pose before = h.at(5.05);
    h.forget_before(4);
    EXPECT_NEAR(h.at(5.05).pan, before.pan, 1e-9);
    EXPECT_NEAR(h.at(5.05).tilt, before.tilt, 1e-9);
    EXPECT_NEAR(h.at(4.5).pan, 110, 1e-9);
}

// Told micro servos, the history trails each command by the servos' loop
// and reckons a pose uncertain only as far as servos of that kind, loaded
// lightly or heavily, would differ: a steady ramp is trailed by the loop's
// lag, and is known closely all the way.
TEST(PoseHistory, MicroServosTrailARampByTheirLagAndAreKnownOnIt)
{
    const ServoModel micro(ServoKind::micro, 500, 5);
    EXPECT_NEAR(micro.lag(), 0.075, 0.002);  // 3 Hz, damping 0.7
    EXPECT_EQ(ServoModel(ServoKind::ideal, 500, 5).lag(), 0);
    PoseHistory h({100, 100}, micro, 0);
    // 20 deg/s on pan, a command each frame.
    for (int i = 1; i <= 60; ++i) h.command(i / 30.0, {100 + 20 * i / 30.0, 100});
    const double t = 2;
    EXPECT_NEAR(h.at(t).pan, 100 + 20 * (t - micro.lag()), 0.4);
    EXPECT_LT(h.uncertainty(t), 0.25);
    // Ideal servos of the same speed stand on each command at once.
    PoseHistory ideal({100, 100}, 500);
    for (int i = 1; i <= 60; ++i) ideal.command(i / 30.0, {100 + 20 * i / 30.0, 100});
    EXPECT_NEAR(ideal.at(t + 0.01).pan, 140, 1e-9);
}

}  // namespace
