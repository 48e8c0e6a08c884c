// The simulated mount: servos that take time to turn, and a camera that
// captures through its driver's queue and sees where the servos stand.
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include "Rig/mount.h"
#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"
#include "Rig/servo.h"
#include "Rig/target.h"
#include "Rig/virtual_board.h"
#include "tests/rig/default_band_locator.h"
#include "tests/rig/manual_clock.h"
#include "tests/support/process.h"

namespace {

// A board the test commands by hand.
class HandBoard : public MountBoard {
public:
    std::string device_path() const override { return "hand"; }
    ServoAngles commanded() const override { return angles_; }
    void on_command(CommandListener listener) override { listener_ = std::move(listener); }
    void command(ServoAngles a)
    {
        angles_ = a;
        listener_(a);
    }

private:
    ServoAngles angles_;
    CommandListener listener_;
};

SceneView still_view()
{
    return SceneView(make_scene(), Target(Target::Motion::still, kSceneSize));
}

// Where the still disc shows at these angles.
cv::Point2d projected(double pan, double tilt)
{
    return PanTiltCamera(kSceneSize)
        .project(Target(Target::Motion::still, kSceneSize).position(0), pan, tilt);
}

TEST(Servo, TurnsAtItsSpeedAndStopsOnTheAngle)
{
    ManualClock clock;
    Servo servo(100, Servo::kDefaultSpeed, clock.now());
    EXPECT_DOUBLE_EQ(Servo::kDefaultSpeed, 500) << "0.12 s per 60 degrees";
    servo.command(60, clock.now());
    clock.advance_ms(40);
    EXPECT_NEAR(servo.angle_at(clock.now()), 80, 1e-6);
    clock.advance_ms(39);
    EXPECT_NEAR(servo.angle_at(clock.now()), 60.5, 1e-6);
    clock.advance_ms(1);
    EXPECT_NEAR(servo.angle_at(clock.now()), 60, 1e-6)
        << "40 degrees at 500 degrees a second: 80 ms";
    clock.advance_ms(500);
    EXPECT_EQ(servo.angle_at(clock.now()), 60);
    // A new command mid-turn turns from where it stands.
    servo.command(130, clock.now());
    clock.advance_ms(20);
    servo.command(50, clock.now());
    clock.advance_ms(20);
    EXPECT_NEAR(servo.angle_at(clock.now()), 60, 1e-6);
}

TEST(Mount, ServosTurnTowardTheBoardsCommandAtTheirSpeed)
{
    ManualClock clock;
    auto owned = std::make_unique<HandBoard>();
    HandBoard& board = *owned;
    Mount::Settings settings;
    settings.servo_speed = 250;
    Mount mount(std::move(owned), clock, settings);
    EXPECT_EQ(mount.actual().pan, 100);
    board.command({60, 110});
    clock.advance_ms(40);
    EXPECT_NEAR(mount.actual().pan, 90, 1e-6);
    EXPECT_NEAR(mount.actual().tilt, 110, 1e-6) << "10 degrees take 40 ms";
    clock.advance_ms(120);
    EXPECT_NEAR(mount.actual().pan, 60, 1e-6);
}

// Each frame shows the view from where the servos stood when it was captured.
TEST(Mount, CameraSeesWhereTheServosStandAtEachCapture)
{
    ManualClock clock;
    auto owned = std::make_unique<HandBoard>();
    HandBoard& board = *owned;
    Mount mount(std::move(owned), clock, Mount::Settings{});
    std::unique_ptr<FrameSource> camera = mount.open_camera(still_view());
    const SimClock::time_point start = clock.now();
    cv::Mat frame;
    ASSERT_TRUE(camera->read(frame));  // captured at 0, at rest
    EXPECT_EQ(camera->captured_at(), start);
    board.command({60, 100});
    for (const double pan : {100 - 500.0 / 30, 100 - 1000.0 / 30, 60.0, 60.0}) {
        ASSERT_TRUE(camera->read(frame));  // waits for the next capture
        EXPECT_EQ(camera->now(), camera->captured_at());
        const cv::Point got = locate(frame);
        const cv::Point2d want = projected(pan, 100);
        EXPECT_NEAR(got.x, want.x, 3.0) << "pan " << pan;
        EXPECT_NEAR(got.y, want.y, 3.0) << "pan " << pan;
    }
    EXPECT_NEAR(mount.last_frame_age_ms().value_or(-1), 0, 1e-6);
}

// A frame that waited in the queue while the servos turned shows where they
// stood at its capture, not where they stand when the loop gets to it.
TEST(Mount, FramesReadLateShowThePoseOfTheirCapture)
{
    ManualClock clock;
    auto owned = std::make_unique<HandBoard>();
    HandBoard& board = *owned;
    Mount::Settings settings;
    settings.servo_speed = 250;  // pan's 40 degrees take 160 ms, tilt's 10 take 40
    settings.camera_queue = 4;
    Mount mount(std::move(owned), clock, settings);
    std::unique_ptr<FrameSource> camera = mount.open_camera(still_view());
    const SimClock::time_point start = clock.now();
    board.command({60, 110});
    // Away for 200 ms: four captures fill the queue, the later ones drop.
    clock.advance_ms(200);
    ASSERT_NEAR(mount.actual().pan, 60, 1e-6);

    struct Queued {
        double at_ms, pan, tilt;
    };
    const Queued queued[] = {{0, 100, 100},
                             {1000.0 / 30, 100 - 250.0 / 30, 100 + 250.0 / 30},
                             {2000.0 / 30, 100 - 500.0 / 30, 110},
                             {100, 75, 110}};
    for (const Queued& q : queued) {
        cv::Mat frame;
        ASSERT_TRUE(camera->read(frame));
        EXPECT_NEAR(ms_between(start, camera->captured_at()), q.at_ms, 1e-3);
        EXPECT_NEAR(mount.last_frame_age_ms().value_or(-1), 200 - q.at_ms, 1e-3);
        const cv::Point got = locate(frame);
        const cv::Point2d want = projected(q.pan, q.tilt);
        EXPECT_NEAR(got.x, want.x, 3.0) << "captured at " << q.at_ms << " ms";
        EXPECT_NEAR(got.y, want.y, 3.0) << "captured at " << q.at_ms << " ms";
    }
}

TEST(SceneView, ShowsTheDiscWhereTheModelProjectsIt)
{
    const ServoAngles cases[] = {{100, 100}, {90, 95}, {110, 108}, {60, 100}, {96, 118}};
    SceneView view = still_view();
    for (const ServoAngles& a : cases) {
        cv::Mat frame;
        view.render(0, a.pan, a.tilt, frame);
        ASSERT_EQ(frame.size(), cv::Size(640, 480));
        ASSERT_EQ(frame.type(), CV_8UC3);
        const cv::Point2d want = projected(a.pan, a.tilt);
        const cv::Point got = locate(frame);
        EXPECT_NEAR(got.x, want.x, 3.0) << "pan " << a.pan << " tilt " << a.tilt;
        EXPECT_NEAR(got.y, want.y, 3.0) << "pan " << a.pan << " tilt " << a.tilt;
    }
}

// The whole rig: what arrives on the board's terminal turns the camera.
TEST(Mount, FollowsTheVirtualBoard)
{
    ManualClock clock;
    auto owned = std::make_unique<VirtualBoard>();
    const std::string path = owned->path();
    Mount mount(std::move(owned), clock, Mount::Settings{});
    std::unique_ptr<FrameSource> camera = mount.open_camera(still_view());
    cv::Mat frame;
    ASSERT_TRUE(camera->read(frame));
    const cv::Point at_rest = locate(frame);
    EXPECT_NEAR(at_rest.x, projected(100, 100).x, 3.0);
    EXPECT_NEAR(at_rest.y, projected(100, 100).y, 3.0);

    const std::string message = "88\n109\n";
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
    ASSERT_TRUE(support::eventually([&] { return mount.board().commanded().tilt == 109; }, 10));

    clock.advance_ms(100);  // long enough to turn; drops the frames queued meanwhile
    // The frames queued meanwhile go first.
    do ASSERT_TRUE(camera->read(frame));
    while (ms_between(camera->captured_at(), clock.now()) > 1000 / CameraQueue::kFps);
    const cv::Point turned = locate(frame);
    EXPECT_NEAR(turned.x, projected(88, 109).x, 3.0);
    EXPECT_NEAR(turned.y, projected(88, 109).y, 3.0);
    // Pan lowered: the view went right, the disc left; tilt raised: it went up.
    EXPECT_LT(turned.x, at_rest.x - 50);
    EXPECT_LT(turned.y, at_rest.y - 50);
}

}  // namespace
