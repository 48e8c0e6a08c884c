// The dead band's hysteresis, the slew limit and the alpha-beta filter.
#include <cmath>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "Follow/alpha_beta.h"
#include "Follow/dead_band.h"
#include "Follow/motion.h"
#include "Follow/slew_limit.h"

namespace {

TEST(DeadBand, OpensBeyondLeaveAndClosesOnlyWithinEnter)
{
    DeadBand band(0.5, 0.8);
    struct Step {
        double error;
        bool corrects;
    } const steps[] = {
        {0.7, false}, {-0.79, false},  // at rest: small errors pass
        {0.81, true},                  // opens
        {0.7, true},  {-0.6, true},    // stays open between the two
        {0.5, false},                  // closes
        {0.7, false},                  // and stays closed below leave
        {-0.9, true},                  // either sign opens it
    };
    for (const Step& s : steps) EXPECT_EQ(band.corrects(s.error), s.corrects) << s.error;
}

TEST(Motion, ADriftMovesAFlickerDoesNot)
{
    Motion flicker(0.5, 0.5), drift(0.5, 0.5);
    bool flickered = false, drifted = false;
    for (int i = 0; i < 60; ++i) {
        const double t = i / 30.0;
        flickered =
            flicker.moving(t, 100 + (i % 2 ? 0.2 : -0.2)) || flickered;  // 0.4 degree either way
        drifted = drift.moving(t, 100 + 2 * t);                          // 2 degrees a second
    }
    EXPECT_FALSE(flickered);
    EXPECT_TRUE(drifted);
    // What went before the window is forgotten: a drift that stopped.
    for (int i = 60; i < 90; ++i) drift.moving(i / 30.0, 104);
    EXPECT_FALSE(drift.moving(3, 104));
}

TEST(SlewLimit, NoFurtherThanTheServosTurnBeforeTheNextCommand)
{
    struct Case {
        double standing, wanted, expected;
    } const cases[] = {
        {100, 104, 104},                    // within reach
        {100, 120, 110},                    // 100 deg/s for 0.1 s
        {100, 80, 90},                      // either way
        {35, 10, double(SERVO_MIN_ANGLE)},  // and never beyond the range
        {125, 140, double(SERVO_MAX_ANGLE)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slew_limited(c.standing, c.wanted, 100, 0.1), c.expected) << c.wanted;
}

TEST(AlphaBeta, LearnsASteadyRateWhateverTheFrameRate)
{
    for (double fps : {15.0, 30.0, 60.0}) {
        AlphaBeta f(0.05, 3);
        for (int i = 0; i <= int(fps); ++i)
            f.update(i / fps, 100 + 20.0 * i / fps);  // 20 deg/s for 1 s
        EXPECT_NEAR(f.rate(), 20, 0.1) << fps;
        EXPECT_NEAR(f.at(1.1), 122, 0.05) << fps;
    }
}

TEST(AlphaBeta, AJumpIsANewPlaceNotARate)
{
    AlphaBeta f(0.05, 3);
    for (int i = 0; i < 30; ++i) f.update(i / 30.0, 100);
    f.update(1.0, 121);
    EXPECT_EQ(f.at(1.0), 121);
    EXPECT_EQ(f.rate(), 0);
    // Within the jump it is filtered: part of the way, and a rate.
    f.update(1.0 + 1 / 30.0, 122);
    EXPECT_GT(f.at(1.0 + 1 / 30.0), 121);
    EXPECT_LT(f.at(1.0 + 1 / 30.0), 122);
    EXPECT_GT(f.rate(), 0);
}

}  // namespace
