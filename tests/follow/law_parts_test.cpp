// The dead band's hysteresis, the slew limit, the filming mode's profile, the capture that shows a
// command and the filter on a bearing.
#include <cmath>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "Follow/bearing.h"
#include "Follow/bearing_filter.h"
#include "Follow/dead_band.h"
#include "Follow/lens_learner.h"
#include "Follow/motion.h"
#include "Follow/showing_capture.h"
#include "Follow/slew_limit.h"
#include "Follow/smooth_limit.h"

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

// A step of 20 degrees either way, at several command rates: the rate stays
// within its cap and changes by no more than the acceleration allows, the
// angle never passes the aim, and it arrives in the trapezoid's own time.
TEST(SmoothLimit, RampsToTheAimAndStopsOnItWithinTheCaps)
{
    const SmoothCaps caps{30, 60};
    const double profile = 20 / caps.speed + caps.speed / caps.acceleration;
    for (const double dt : {1 / 30.0, 1 / 60.0, 0.01})
        for (const double way : {-1.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << dt << " s, " << way);
            const double aim = 90 + way * 20;
            SmoothLimit limit(caps, {90, 45});
            double angle = 90, rate = 0, arrived = NAN;
            limit.toward({aim, 45}, 0);
            for (int i = 1; i * dt < profile + 1; ++i) {
                const Pose next = limit.toward({aim, 45}, i * dt);
                EXPECT_EQ(next.tilt, 45);
                const double now_rate = (next.pan - angle) / dt;
                EXPECT_LE(std::abs(now_rate), caps.speed + 1e-9) << i;
                EXPECT_LE(std::abs(now_rate - rate), caps.acceleration * dt + 1e-9) << i;
                EXPECT_LE(way * (next.pan - aim), 1e-9) << "past the aim at " << i;
                if (std::isnan(arrived) && std::abs(next.pan - aim) < 1e-9) arrived = i * dt;
                angle = next.pan;
                rate = now_rate;
            }
            EXPECT_LE(arrived, profile + 2 * dt);
            EXPECT_EQ(angle, aim);
        }
}

// After a second with no command (the target out of sight), the next one
// moves no further than the caps allow from rest in one step: the gap was
// no time to gather speed in.
TEST(SmoothLimit, AGapIsNoTimeToGatherSpeedIn)
{
    const SmoothCaps caps{30, 60};
    SmoothLimit limit(caps, {90, 45});
    limit.toward({90, 45}, 0);
    const Pose next = limit.toward({110, 45}, 1.0);
    EXPECT_GT(next.pan, 90);
    EXPECT_LE(next.pan - 90, caps.acceleration * 0.05 * 0.05 + 1e-9) << next.pan;
}

// Without caps the law's aim is the command.
TEST(SmoothLimit, WithoutCapsTheAimPasses)
{
    SmoothLimit limit(std::nullopt, {90, 45});
    const Pose aim = limit.toward({60, 80}, 0.1);
    EXPECT_EQ(aim.pan, 60);
    EXPECT_EQ(aim.tilt, 80);
}

// Captures at 1.00, 1.04, 1.08, 1.12, 1.16 s; the servos act somewhere in
// the span, each instant as likely.
TEST(ShowingCapture, TheFirstCaptureAfterTheServosActOrTheOddsOfEach)
{
    struct Case {
        const char* what;
        double from, to, expected;
    } const cases[] = {
        {"no capture within the span", 1.05, 1.07, 1.08},
        {"an instant", 1.06, 1.06, 1.08},
        {"at a capture, the one after", 1.08, 1.08, 1.12},
        {"a capture mid-span: either", 1.07, 1.09, 1.10},
        {"a quarter of the span before it", 1.075, 1.095, 1.11},
        {"a span longer than a frame", 1.05, 1.13,
         (0.03 * 1.08 + 0.04 * 1.12 + 0.01 * 1.16) / 0.08},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(showing_capture(c.from, c.to, 1.0, 0.04), c.expected, 1e-9) << c.what;
}

const BearingFilter::Tuning kTuning;

TEST(BearingFilter, LearnsASteadyRateWhateverTheFrameRate)
{
    for (double fps : {15.0, 30.0, 60.0}) {
        BearingFilter f(kTuning);
        for (int i = 0; i <= int(fps); ++i)
            f.update(i / fps, 100 + 20.0 * i / fps);  // 20 deg/s for 1 s
        EXPECT_NEAR(f.rate(), 20, 0.1) << fps;
        EXPECT_NEAR(f.acceleration(), 0, 1) << fps;
        EXPECT_NEAR(f.at(1.1), 122, 0.05) << fps;
    }
}

TEST(BearingFilter, PredictsASwingingTargetAcrossTheDelayWithoutOvershootingItsTurns)
{
    // +-5 degrees at 0.5 Hz, each frame's bearing known 0.15 s after its
    // capture. The rate alone would miss each turn by 0.5 * 49 * 0.15^2, more
    // than half a degree.
    const auto swing = [](double t) { return 100 + 5 * std::sin(M_PI * t); };
    BearingFilter f(kTuning);
    double worst = 0;
    for (int i = 0; i < 150; ++i) {
        const double t = i / 30.0;
        f.update(t, swing(t));
        if (t >= 2) worst = std::max(worst, std::abs(f.at(t + 0.15) - swing(t + 0.15)));
    }
    EXPECT_LT(worst, 0.4);
}

TEST(BearingFilter, AJumpIsANewPlaceNotARate)
{
    BearingFilter f(kTuning);
    for (int i = 0; i < 30; ++i) f.update(i / 30.0, 100);
    EXPECT_FALSE(f.restarted());
    f.update(1.0, 121);
    EXPECT_TRUE(f.restarted());
    EXPECT_EQ(f.at(1.0), 121);
    EXPECT_EQ(f.rate(), 0);
    EXPECT_EQ(f.acceleration(), 0);
    // Within the jump it is filtered: part of the way, and a rate.
    f.update(1.0 + 1 / 30.0, 122);
    EXPECT_FALSE(f.restarted());
    EXPECT_GT(f.at(1.0 + 1 / 30.0), 121);
    EXPECT_LT(f.at(1.0 + 1 / 30.0), 122);
    EXPECT_GT(f.rate(), 0);
}

// A target at rest that sets off at 20 deg/s: the acceleration a filter
// builds while it catches up, fed forward across a quarter of a second,
// would put the prediction degrees ahead. Told by its bearings, it moves on
// at their rate from the second frame on.
TEST(BearingFilter, ATargetThatStartsIsPredictedAtItsNewRate)
{
    for (const double fps : {15.0, 30.0, 60.0}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        BearingFilter f(kTuning);
        const auto ramp = [](double t) { return 100 + 20 * std::max(t - 1.0, 0.0); };
        double worst = 0;
        for (int i = 0; i <= int(1.5 * fps); ++i) {
            const double t = i / fps;
            f.update(t, ramp(t));
            if (t >= 1 + 1.5 / fps)
                worst = std::max(worst, std::abs(f.at(t + 0.28) - ramp(t + 0.28)));
        }
        EXPECT_LT(worst, 0.5);
        EXPECT_NEAR(f.rate(), 20, 1);
    }
}

TEST(BearingFilter, AgreesWithMeasurementsNearItsPrediction)
{
    BearingFilter f(kTuning);
    EXPECT_FALSE(f.agrees(0, 100, 2));                               // it predicts nothing yet
    for (int i = 0; i < 30; ++i) f.update(i / 30.0, 100 + i / 3.0);  // 10 deg/s
    const double next = 1.0, ahead = 100 + 10 * next;
    EXPECT_TRUE(f.agrees(next, ahead + 0.05, 2));
    EXPECT_TRUE(f.agrees(next, ahead - 0.05, 2));
    EXPECT_FALSE(f.agrees(next, ahead + 0.5, 2));
    EXPECT_FALSE(f.agrees(next, ahead - 0.5, 2));
    // Where it stood is not where it predicts.
    EXPECT_FALSE(f.agrees(next, ahead - 10 / 30.0, 2));
}

TEST(BearingFilter, AnUnsureMeasurementCountsLessAndStartsNothing)
{
    const auto at_rest = [] {
        BearingFilter f(kTuning);
        for (int i = 0; i < 30; ++i) f.update(i / 30.0, 100);
        return f;
    };
    BearingFilter sure = at_rest(), unsure = at_rest();
    sure.update(1.0, 100.5);
    unsure.update(1.0, 100.5, 1);
    EXPECT_GT(sure.at(1.0), 100.1);
    EXPECT_LT(unsure.at(1.0) - 100, (sure.at(1.0) - 100) / 4);
    // Far off, and its pose unsure: no new place, and nothing learnt.
    BearingFilter far = at_rest();
    far.update(1.0, 121, 0.5, PoseKnown::roughly);
    EXPECT_NEAR(far.at(1.0), 100, 1e-6);
    EXPECT_NEAR(far.rate(), 0, 1e-6);
}

}  // namespace

// A still target seen from poses at rest: the turns between them give a
// 45-degree lens's scale, though a 60-degree one was assumed.
TEST(LensLearner, LearnsTheScaleFromTurnsOfKnownSize)
{
    const Wiring lens = default_wiring(640, 45);
    LensLearner learner(default_wiring(640), kDefaultFieldOfView);
    const double target = 80;  // the target's pan bearing
    const auto seen_from = [&](double pan) {
        // Raising pan moves the target right: it stands at pan - target.
        return std::tan((pan - target) * M_PI / 180)
               / std::tan(lens.degrees_per_pixel * M_PI / 180);
    };
    for (const double pan : {100.0, 90.0, 84.0}) {
        learner.at_rest({pan, 90}, seen_from(pan) + 0.4);
        learner.at_rest({pan, 90}, seen_from(pan) - 0.4);
        learner.turning();
        EXPECT_EQ(learner.sure(), pan != 100.0) << pan;
    }
    EXPECT_NEAR(learner.wiring().degrees_per_pixel, lens.degrees_per_pixel,
                0.02 * lens.degrees_per_pixel);
    // A target that moved during a turn gives no sane lens: left out.
    learner.at_rest({70, 90}, 300);
    learner.at_rest({70, 90}, 300);
    EXPECT_NEAR(learner.wiring().degrees_per_pixel, lens.degrees_per_pixel,
                0.02 * lens.degrees_per_pixel);
}
