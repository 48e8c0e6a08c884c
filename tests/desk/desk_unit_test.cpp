// The desk's parts on their own: the wiring between servos and camera, the
// target's motions and bearings, the poses of the recent past, the light's
// tints, and the reference laws' directions.
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "DevTools/Bench/tracking/reference_laws.h"
#include "DevTools/Desk/desk_light.h"
#include "DevTools/Desk/desk_mount.h"
#include "DevTools/Desk/desk_state.h"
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

// The room's targets: parabola from rest at 20 deg/s^2 for 1.5 s, on at
// 30 deg/s for 0.5 s, then still; approach's radius doubling over 3 s;
// half's edge to the centre and back over 1 s, never hiding more than half;
// ramp-stop the ramp, which stops dead.
TEST(DeskTarget, TheRoomsMotionsKeepTheirFigures)
{
    desk::DeskTarget parabola(desk::Motion::parabola, 5), approach(desk::Motion::approach, 5),
        half(desk::Motion::half, 5);
    const double r = Target::kRadius;
    for (const auto& [t, turned] :
         {std::pair{4.0, 0.0}, std::pair{5.0, 0.0}, std::pair{6.0, 10.0}, std::pair{6.5, 22.5},
          std::pair{7.0, 37.5}, std::pair{60.0, 37.5}})
        EXPECT_NEAR(parabola.bearing(t).pan, START_PAN - turned, 1e-9) << t;
    EXPECT_EQ(approach.radius(5), r);
    EXPECT_NEAR(approach.radius(6.5), 1.5 * r, 1e-9);
    EXPECT_NEAR(approach.radius(60), 2 * r, 1e-9);
    EXPECT_EQ(half.radius(5.5), r);
    EXPECT_EQ(half.edge_over(4.99), 0);
    EXPECT_NEAR(half.edge_over(5.25), 0.5, 1e-9);
    EXPECT_NEAR(half.edge_over(5.5), 1, 1e-9);
    EXPECT_EQ(half.edge_over(6), 0);
    EXPECT_NEAR(desk::visible_share_of_disc(0), 1, 1e-12);
    EXPECT_NEAR(desk::visible_share_of_disc(1), 0.5, 1e-12);
    for (double over = 0.1; over < 1; over += 0.1)
        EXPECT_LT(desk::visible_share_of_disc(over), desk::visible_share_of_disc(over - 0.1));
    desk::Motion m = desk::Motion::still;
    ASSERT_TRUE(desk::parse_motion("ramp-stop", m));
    EXPECT_EQ(m, desk::Motion::ramp);
}

// The pose at an instant of the recent past: between the two published
// about it, in proportion; the oldest kept before them, the latest after.
TEST(DeskPoseHistory, GivesThePoseBetweenThoseAboutAnInstant)
{
    desk::SharedPose shared;
    for (int i = 0; i < desk::kPoseHistory + 10; ++i) {
        // Each published a microsecond or more after the one before.
        for (const int64_t last = desk::monotonic_ns(); desk::monotonic_ns() < last + 1000;) {
        }
        shared.publish({100.0 + i, 100.0 - i, 0});
    }
    const uint64_t n = shared.published.load();
    const auto sample = [&](uint64_t i) -> const desk::PoseSample& {
        return shared.history[i % desk::kPoseHistory];
    };
    const desk::PoseSample &before = sample(n - 3), &after = sample(n - 2);
    const int64_t between = before.at_ns + (after.at_ns - before.at_ns) / 4;
    const double f = static_cast<double>(between - before.at_ns) / (after.at_ns - before.at_ns);
    const desk::Pose p = shared.read_at(between);
    EXPECT_NEAR(p.pan, before.pan + f * (after.pan - before.pan), 1e-9);
    EXPECT_NEAR(p.tilt, before.tilt + f * (after.tilt - before.tilt), 1e-9);
    EXPECT_EQ(shared.read_at(sample(n - 1).at_ns + 1'000'000).pan, 100.0 + n - 1);
    EXPECT_EQ(shared.read_at(0).pan, sample(n - desk::kPoseHistory).pan.load());
}

// The warm light as a camera balanced for daylight sees it: green kept,
// red up and blue down the warmer it gets.
TEST(DeskLight, TintsAsALightOfItsTemperature)
{
    EXPECT_NEAR(desk::tint_for(5000)[0], 1, 1e-9);
    EXPECT_NEAR(desk::tint_for(5000)[2], 1, 1e-9);
    const cv::Scalar lamp = desk::tint_for(3000);
    EXPECT_NEAR(lamp[2], 1.27, 1e-9);
    EXPECT_NEAR(lamp[0], 0.66, 1e-9);
    const cv::Scalar between = desk::tint_for(3500);
    EXPECT_GT(between[2], desk::tint_for(4000)[2]);
    EXPECT_LT(between[2], lamp[2]);
    EXPECT_EQ(desk::tint_for(3500)[1], 1);
    const desk::DeskLight warm(desk::LightEvent::warm, 5), off(desk::LightEvent::off, 5);
    EXPECT_EQ(warm.colour_temperature_k(4.9), 5000);
    EXPECT_NEAR(warm.colour_temperature_k(6), 4000, 1e-9);
    EXPECT_EQ(warm.colour_temperature_k(60), 3000);
    EXPECT_EQ(off.level(4.9), 1);
    EXPECT_NEAR(off.level(5.05), std::sqrt(0.5), 1e-9);
    EXPECT_EQ(off.level(60), 0.5);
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
