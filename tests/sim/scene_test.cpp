// The rig as the tracker's locator sees it: the background never reads as
// a target, the disc is found where the camera model puts it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fonction.h"
#include "pan_tilt_camera.h"
#include "process.h"
#include "rig_camera.h"
#include "scene.h"
#include "target.h"
#include "virtual_board.h"

namespace {

const cv::Point2d kSceneCentre(kSceneSize.width / 2, kSceneSize.height / 2);

// The tracker's own locator with its default band.
cv::Point locate(const cv::Mat& frame)
{
    cv::Mat hsv, mask;
    traitement(frame, hsv, mask, 20, 30, 100, 255, 100, 255);
    int x = 0, y = 0;
    Position_moy(mask, &x, &y);
    return {x, y};
}

const cv::Mat& scene()
{
    static const cv::Mat s = make_scene();
    return s;
}

TEST(Scene, IsTexturedAndTheSameEveryTime)
{
    const cv::Mat& a = scene();
    ASSERT_EQ(a.size(), kSceneSize);
    ASSERT_EQ(a.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(a, make_scene(), cv::NORM_INF), 0);
    // Texture everywhere: every 160 x 160 tile has some contrast.
    for (int y = 0; y + 160 <= a.rows; y += 160)
        for (int x = 0; x + 160 <= a.cols; x += 160) {
            cv::Scalar mean, spread;
            cv::meanStdDev(a(cv::Rect(x, y, 160, 160)), mean, spread);
            EXPECT_GT(spread[0] + spread[1] + spread[2], 20) << "tile at " << x << "," << y;
        }
}

TEST(Scene, HoldsNoTargetInAnyView)
{
    EXPECT_EQ(locate(scene()), cv::Point(INT_MIN, INT_MIN)) << "the whole picture";
    const PanTiltCamera camera(kSceneSize);
    cv::Mat frame;
    for (int pan = 30; pan <= 130; pan += 10)
        for (int tilt = 30; tilt <= 130; tilt += 10) {
            camera.render(scene(), pan, tilt, frame);
            EXPECT_EQ(locate(frame), cv::Point(INT_MIN, INT_MIN))
                << "pan " << pan << " tilt " << tilt;
        }
}

// The still target's disc, seen through the rig camera at fixed angles.
TEST(RigCamera, ShowsTheDiscWhereTheModelProjectsIt)
{
    const ServoAngles cases[] = {{100, 100}, {90, 95}, {110, 108}, {60, 100}, {96, 118}};
    const Target target(Target::Motion::still, kSceneSize);
    const PanTiltCamera model(kSceneSize);
    for (const ServoAngles& a : cases) {
        RigCamera camera(scene(), target, [a] { return a; });
        cv::Mat frame;
        ASSERT_TRUE(camera.read(frame));
        ASSERT_EQ(frame.size(), cv::Size(640, 480));
        ASSERT_EQ(frame.type(), CV_8UC3);
        const cv::Point2d want = model.project(target.position(0), a.pan, a.tilt);
        const cv::Point got = locate(frame);
        EXPECT_NEAR(got.x, want.x, 3.0) << "pan " << a.pan << " tilt " << a.tilt;
        EXPECT_NEAR(got.y, want.y, 3.0) << "pan " << a.pan << " tilt " << a.tilt;
    }
}

// The whole rig: what arrives on the board's terminal turns the camera.
TEST(RigCamera, FollowsTheBoard)
{
    VirtualBoard board;
    const Target target(Target::Motion::still, kSceneSize);
    RigCamera camera(scene(), target, [&board] { return board.angles(); });
    const PanTiltCamera model(kSceneSize);
    cv::Mat frame;

    ASSERT_TRUE(camera.read(frame));
    const cv::Point at_rest = locate(frame);
    const cv::Point2d want_rest = model.project(target.position(0), 100, 100);
    EXPECT_NEAR(at_rest.x, want_rest.x, 3.0);
    EXPECT_NEAR(at_rest.y, want_rest.y, 3.0);

    const std::string message = "88\n109\n";
    const int fd = open(board.path().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
    ASSERT_TRUE(support::eventually([&] { return board.angles().tilt == 109; }, 10));

    ASSERT_TRUE(camera.read(frame));
    EXPECT_EQ(camera.angles().pan, 88);
    EXPECT_EQ(camera.angles().tilt, 109);
    const cv::Point turned = locate(frame);
    const cv::Point2d want = model.project(target.position(0), 88, 109);
    EXPECT_NEAR(turned.x, want.x, 3.0);
    EXPECT_NEAR(turned.y, want.y, 3.0);
    // Pan lowered: the view went right, the disc left; tilt raised: it went up.
    EXPECT_LT(turned.x, at_rest.x - 50);
    EXPECT_LT(turned.y, at_rest.y - 50);
}

TEST(Target, StillSitsAbout200PixelsOffTheRestViewCentre)
{
    const Target target(Target::Motion::still, kSceneSize);
    const cv::Point2d offset = target.position(0) - kSceneCentre;
    EXPECT_NEAR(std::hypot(offset.x, offset.y), 200, 20);
    EXPECT_EQ(target.position(0), target.position(73.5));
}

// The path: in view at the start, slow enough to follow, out of the rest
// view now and then, and back where it began after one round.
TEST(Target, PathIsSlowAndLeavesTheRestViewNowAndThen)
{
    const Target target(Target::Motion::path, kSceneSize);
    const cv::Rect2d rest_view(kSceneCentre.x - 320, kSceneCentre.y - 240, 640, 480);
    EXPECT_TRUE(target.position(0).inside(rest_view));

    const double dt = 0.05;
    double fastest = 0;
    int out_of_view = 0, in_view = 0;
    bool returned = false;
    cv::Point2d last = target.position(0);
    for (double t = dt; t < 600; t += dt) {
        const cv::Point2d p = target.position(t);
        fastest = std::max(fastest, std::hypot(p.x - last.x, p.y - last.y) / dt);
        const bool gone = std::abs(p.x - kSceneCentre.x) > 320 + Target::kRadius
                          || std::abs(p.y - kSceneCentre.y) > 240 + Target::kRadius;
        (gone ? out_of_view : in_view)++;
        if (t > 30 && std::hypot(p.x - target.position(0).x, p.y - target.position(0).y) < 1)
            returned = true;
        last = p;
    }
    // The controller turns some 43 px/s at most and lags about 7 px for
    // each px/s of target speed.
    EXPECT_LE(fastest, 25);
    EXPECT_GT(out_of_view, 0);
    EXPECT_GT(in_view, out_of_view);
    EXPECT_TRUE(returned);
}

}  // namespace
