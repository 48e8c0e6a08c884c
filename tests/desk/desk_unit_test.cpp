// The desk's parts on their own: the wiring between servos and camera, the
// target's motions and bearings, and the reference laws' directions.
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "DevTools/Bench/tracking/reference_laws.h"
#include "DevTools/Desk/desk_mount.h"
#include "DevTools/Desk/desk_target.h"
#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"
#include "Rig/target.h"

namespace {

struct WiringCase {
    const char* name;
    desk::Wiring wiring;
    double pan, tilt;  // the camera's, for servos at 90 (pan pulse) and 120 (tilt pulse)
};
void PrintTo(const WiringCase& c, std::ostream* os) { *os << c.name; }

class Wiring : public testing::TestWithParam<WiringCase> {};

TEST_P(Wiring, TurnsTheCameraAsTheServosAreMounted)
{
    const desk::Pose p = GetParam().wiring.pose(90, 120);
    EXPECT_DOUBLE_EQ(p.pan, GetParam().pan);
    EXPECT_DOUBLE_EQ(p.tilt, GetParam().tilt);
    // Every wiring stands at the start pose when both servos do.
    const desk::Pose start = GetParam().wiring.pose(START_PAN, START_TILT);
    EXPECT_EQ(start.pan, START_PAN);
    EXPECT_EQ(start.tilt, START_TILT);
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, Wiring,
    testing::Values(WiringCase{"right", {}, 90, 120},
                    WiringCase{"pan_inverted", {true, false, false}, 110, 120},
                    WiringCase{"tilt_inverted", {false, true, false}, 90, 80},
                    WiringCase{"swapped", {false, false, true}, 120, 90},
                    WiringCase{"swapped_and_pan_inverted", {true, false, true}, 80, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeskTarget, MotionsBeginAtTheirTime)
{
    const double third = desk::third_of_frame_deg();
    EXPECT_NEAR(third, 21.05, 0.01);
    desk::DeskTarget step(desk::Motion::step, 5), ramp(desk::Motion::ramp, 5),
        sine(desk::Motion::sine, 5), occlude(desk::Motion::occlude, 5);
    EXPECT_EQ(step.bearing(4.99).pan, START_PAN);
    EXPECT_NEAR(step.bearing(5).pan, START_PAN - third, 1e-9);  // to the right
    EXPECT_EQ(ramp.bearing(5).pan, START_PAN);
    EXPECT_NEAR(ramp.bearing(6).pan, START_PAN - 20, 1e-9);
    EXPECT_NEAR(ramp.bearing(9).pan, START_PAN - 40, 1e-9);
    EXPECT_NEAR(sine.bearing(0.5).pan, START_PAN + 5, 1e-9);
    EXPECT_NEAR(sine.bearing(1.5).pan, START_PAN - 5, 1e-9);
    EXPECT_FALSE(occlude.hidden(4.99));
    EXPECT_TRUE(occlude.hidden(5));
    EXPECT_TRUE(occlude.hidden(5.99));
    EXPECT_FALSE(occlude.hidden(6));
    for (double t : {0.0, 5.5, 9.0}) EXPECT_EQ(occlude.bearing(t).tilt, START_TILT);
    // blink: where occlude stands, hidden from one capture, the first at or
    // after its start, however late the captures come.
    for (const double late : {0.0, 0.01, 0.03}) {
        desk::DeskTarget blink(desk::Motion::blink, 5);
        EXPECT_FALSE(blink.hidden(4.99));
        EXPECT_TRUE(blink.hidden(5 + late)) << late;
        EXPECT_FALSE(blink.hidden(5 + late + 0.001)) << late;
        EXPECT_FALSE(blink.hidden(5 + late + 1 / 30.0)) << late;
        EXPECT_EQ(blink.bearing(5).pan, occlude.bearing(5).pan);
    }
    EXPECT_FALSE(desk::DeskTarget(desk::Motion::step, 5).hidden(5));
}

// A bearing is where the rightly wired camera, pointed there, sees the
// point in its picture's middle.
TEST(DeskTarget, ABearingIsWhereTheCameraCentresThePoint)
{
    const PanTiltCamera camera(kSceneSize);
    for (const desk::Bearing b :
         {desk::Bearing{100, 100}, desk::Bearing{70, 115}, desk::Bearing{125, 85}}) {
        const cv::Point2d in_frame = camera.project(desk::scene_point(b), b.pan, b.tilt);
        EXPECT_NEAR(in_frame.x, 320, 1e-6);
        EXPECT_NEAR(in_frame.y, 240, 1e-6);
        const desk::Bearing back = desk::bearing_of(desk::scene_point(b));
        EXPECT_NEAR(back.pan, b.pan, 1e-9);
        EXPECT_NEAR(back.tilt, b.tilt, 1e-9);
    }
    // The rig's still target, down and right: a lower pan and a higher tilt.
    const desk::Bearing still = desk::DeskTarget(desk::Motion::still, 3).bearing(0);
    EXPECT_LT(still.pan, START_PAN);
    EXPECT_GT(still.tilt, START_TILT);
}

class ReferenceLaw : public testing::TestWithParam<const char*> {};

// Each law turns toward a target down and right of the middle: pan falls,
// tilt rises; without the target the P/D law goes back to its scale's
// centre and the others hold.
TEST_P(ReferenceLaw, TurnsTowardTheTarget)
{
    const std::string name = GetParam();
    auto law = bench::make_law(name, {START_PAN, START_TILT});
    ASSERT_TRUE(law);
    const bench::Angles a = law->step(cv::Point2d(100, 50), 320);
    EXPECT_LT(a.pan, START_PAN);
    EXPECT_GT(a.tilt, START_TILT);
    const bench::Angles b = law->step(cv::Point2d(-100, -50), 320);
    EXPECT_GT(b.pan, a.pan);
    EXPECT_LT(b.tilt, a.tilt);
    const bench::Angles lost = law->step(std::nullopt, 320);
    if (name == "pd") {
        EXPECT_DOUBLE_EQ(lost.pan, (SERVO_MIN_ANGLE + SERVO_MAX_ANGLE) / 2.0);
        EXPECT_DOUBLE_EQ(lost.tilt, (SERVO_MIN_ANGLE + SERVO_MAX_ANGLE) / 2.0);
    } else {
        EXPECT_DOUBLE_EQ(lost.pan, b.pan);
        EXPECT_DOUBLE_EQ(lost.tilt, b.tilt);
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, ReferenceLaw, testing::Values("pd", "pixel", "permille"));

// The published gains, one frame from rest.
TEST(ReferenceLawGains, OneFrameFromRest)
{
    const cv::Point2d offset(-100, 40);  // left and down
    EXPECT_NEAR(bench::make_law("pixel", {100, 100})->step(offset, 320).pan, 100 + 3.5, 1e-9);
    EXPECT_NEAR(bench::make_law("permille", {100, 100})->step(offset, 320).pan, 100 + 312.5 * 0.001,
                1e-9);
    // P/D: no derivative on the first frame; 0.1 degree a position step.
    const bench::Angles pd = bench::make_law("pd", {100, 100})->step(offset, 320);
    EXPECT_NEAR(pd.pan, 100 + 350.0 * 100 / 1024 * 0.1, 1e-9);
    EXPECT_NEAR(pd.tilt, 100 + 500.0 * 40 / 1024 * 0.1, 1e-9);
}

}  // namespace
