// The pan-tilt controller and the tracking step, down to the bytes the
// board would receive.
#include <climits>

#include <gtest/gtest.h>

#include "Code/app/tracking_step.h"
#include "Code/motor/controller.h"
#include "tests/tracker/loop_fakes.h"

namespace {

// The result is the bound to return to, or 0 inside the range, whose ends 30 and 130 both count as
// inside.
TEST(Controller, LimiteMoteurNamesTheBoundCrossed)
{
    const std::pair<int, int> cases[] = {{131, 130}, {130, 0}, {30, 0},       {29, 30},
                                         {0, 30},    {-1, 30}, {INT_MIN, 30}, {100, 0}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(limite_moteur(value), expected) << value;
}

// An offset past the size becomes 0 rather than being cut to it, and only on the positive side:
// -1000 passes unchanged.
TEST(Controller, AjustPosDropsOffsetsBeyondTheSize)
{
    EXPECT_EQ(ajust_pos(5, 5), 5);
    EXPECT_EQ(ajust_pos(6, 5), 0);
    EXPECT_EQ(ajust_pos(-1000, 5), -1000);
}

struct Step {
    const char* name;
    double pan, tilt;  // before
    int posX, posY;    // centroid in a 640 x 480 frame
    double new_pan, new_tilt;
    const char* sent;
};
void PrintTo(const Step& c, std::ostream* os) { *os << c.name; }

class TrackingStep : public testing::TestWithParam<Step> {};

TEST_P(TrackingStep, CorrectsClampsAndSends)
{
    const Step& s = GetParam();
    Log log;
    RecordingMotorLink board(log);
    RecordingPacer pacer(log);
    double angle[2] = {s.pan, s.tilt};
    tracking_step(s.posX, s.posY, 640, 480, angle, board, pacer);
    EXPECT_NEAR(angle[0], s.new_pan, 1e-9);
    EXPECT_NEAR(angle[1], s.new_tilt, 1e-9);
    EXPECT_EQ(board.bytes, s.sent);
    // One message, then the step's pause.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "pause 200");
}

// Each angle moves by its offset divided by 360, pan against the offset and tilt with it: x = 500
// is 180 right of centre, so pan goes from 100 to 99.5. The message drops the fraction, so 99.5 is
// sent as 99. In the last case 130.9 stays as it is, because clamping starts only at 131.
INSTANTIATE_TEST_SUITE_P(
    Frames640x480, TrackingStep,
    testing::Values(
        Step{"right_and_up", 100, 100, 500, 100, 99.5, 100 - 28.0 / 72, "99\n99\n"},
        Step{"one_pixel_off", 100, 100, 321, 241, 100 - 0.2 / 72, 100 + 0.2 / 72, "99\n100\n"},
        Step{"top_left_corner", 100, 100, 0, 0, 100 + 64.0 / 72, 100 - 48.0 / 72, "100\n99\n"},
        Step{"centre", 100, 100, 320, 240, 100, 100, "100\n100\n"},
        Step{"no_target", 77.7, 44.4, INT_MIN, INT_MIN, 77.7, 44.4, "77\n44\n"},
        // -216 px is +0.6 of pan; -180 px is -0.5 of tilt.
        Step{"pan_clamped_high", 130.5, 100, 320 - 216, 240, 130, 100, "130\n100\n"},
        Step{"tilt_clamped_low", 100, 30.2, 320, 240 - 180, 100, 30, "100\n30\n"},
        Step{"just_below_the_clamp", 130.9, 100, 320, 240, 130.9, 100, "130\n100\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The target at (0, 0) is off the centre (4, 3), so only the zero radius keeps the angles still;
// they must match exactly, with no tolerance.
TEST(Controller, ZeroRadiusLeavesTheAnglesAndStillSends)
{
    // Frames of 6 rows or fewer give a radius of 0.
    Log log;
    // Without a tracking pointer the link logs no "(on)" or "(off)", which the expected log relies
    // on.
    RecordingMotorLink board(log);
    RecordingPacer pacer(log);
    double angle[2] = {88.8, 55.5};
    tracking_step(0, 0, 8, 6, angle, board, pacer);
    EXPECT_EQ(angle[0], 88.8);
    EXPECT_EQ(angle[1], 55.5);
    EXPECT_EQ(log, (Log{"send 88 55", "pause 200"}));
}

}  // namespace
