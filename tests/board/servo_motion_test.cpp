// A servo told an angle: where it stands after a time, at its speed, or by
// a hobby servo's position loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Board/servo_motion.h"

namespace {

TEST(ServoMotion, TurnsAtItsSpeedAndStopsOnTheAngleItWasTold)
{
    struct Case {
        const char* what;
        double from, to, elapsed, expected;  // at 100 degrees a second
    } const cases[] = {
        {"reaches it in time", 100, 104, 0.1, 104},
        {"reaches it just in time", 100, 110, 0.1, 110},
        {"partway up", 100, 120, 0.1, 110},
        {"partway down", 100, 80, 0.1, 90},
        {"never overshoots, however long", 100, 95, 10, 95},
        {"stands still where it was told", 70, 70, 1, 70},
        {"no time, no turn", 100, 120, 0, 100},
        {"time gone back, no turn", 100, 120, -0.5, 100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(slewed(c.from, c.to, 100, c.elapsed), c.expected) << c.what;
}

TEST(ServoMotion, TheDefaultIsACommonMicroServo)
{
    // 0.12 s per 60 degrees.
    EXPECT_DOUBLE_EQ(slewed(0, 90, kDefaultServoSpeed, 0.12), 60);
}

// The shaft's angles over `seconds` told `told`, from rest at 0, one a step.
std::vector<double> loop_angles(const ServoLoopFigures& f, double told, double seconds)
{
    const ServoLoop loop(f);
    ServoState s;
    std::vector<double> angles;
    for (double t = 0; t < seconds; t += ServoLoop::kStep) {
        s = loop.step(s, told, ServoLoop::kStep);
        angles.push_back(s.angle);
    }
    return angles;
}

TEST(ServoLoop, AStepOvershootsByItsDampingAndTheSpeedStaysUnderTheTop)
{
    struct Case {
        const char* what;
        double told, top_speed, most_over, least_over;
    } const cases[] = {
        // Damping 0.7: about 5 % past a small step, which never reaches the top speed.
        {"small step", 2, 350, 0.05 * 2, 0.03 * 2},
        // A long one runs at the top speed most of its way.
        {"long step", 60, 350, 0.05 * 60, 0},
    };
    for (const Case& c : cases) {
        ServoLoopFigures f;
        f.top_speed = c.top_speed;
        const std::vector<double> a = loop_angles(f, c.told, 2);
        const double most = *std::max_element(a.begin(), a.end());
        EXPECT_LE(most - c.told, c.most_over) << c.what;
        EXPECT_GE(most - c.told, c.least_over) << c.what;
        EXPECT_NEAR(a.back(), c.told, 1e-3) << c.what;
        for (std::size_t i = 1; i < a.size(); ++i)
            ASSERT_LE(std::abs(a[i] - a[i - 1]), c.top_speed * ServoLoop::kStep + 1e-9) << c.what;
    }
}

TEST(ServoLoop, InsideItsDeadBandTheShaftDoesNotMove)
{
    ServoLoopFigures f;
    f.dead_band = dead_band_degrees(5);
    EXPECT_NEAR(f.dead_band, 0.485, 0.001);  // 5 us of the 544 to 2400 us convention
    const ServoLoop loop(f);
    EXPECT_EQ(loop.run({10, 0}, 10.4, 1).angle, 10);
    // Beyond it the motor turns it, and it stops somewhere within the band.
    const double moved = loop.run({10, 0}, 12, 1).angle;
    EXPECT_GT(moved, 12 - f.dead_band - 1e-9);
    EXPECT_LT(moved, 12 + f.dead_band);
}

TEST(ServoLoop, RunningIsSteppingAndNoTimeMovesNothing)
{
    const ServoLoop loop{ServoLoopFigures{}};
    ServoState stepped;
    for (int i = 0; i < 100; ++i) stepped = loop.step(stepped, 10, ServoLoop::kStep);
    EXPECT_NEAR(loop.run({}, 10, 0.1).angle, stepped.angle, 1e-9);
    EXPECT_EQ(loop.run({3, 0}, 10, 0).angle, 3);
    EXPECT_EQ(loop.run({3, 0}, 10, -1).angle, 3);
}

}  // namespace
