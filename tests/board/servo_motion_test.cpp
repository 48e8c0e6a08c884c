// A servo told an angle: where it stands after a time, at its speed.
#include <gtest/gtest.h>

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

}  // namespace
