// The rig as the tracker's locator sees it: the background never reads as
// a target, the disc is found where the camera model puts it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"
#include "Rig/target.h"
#include "tests/rig/default_band_locator.h"

namespace {

const cv::Point2d kSceneCentre(kSceneSize.width / 2, kSceneSize.height / 2);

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

TEST(Target, StillSitsAbout200PixelsOffTheRestViewCentre)
{
    const Target target(Target::Motion::still, kSceneSize);
    const cv::Point2d offset = target.position(0) - kSceneCentre;
    EXPECT_NEAR(std::hypot(offset.x, offset.y), 200, 20);
    EXPECT_EQ(target.position(0), target.position(73.5));
}

// One round of a moving target, sampled every 50 ms.
struct Round {
    double fastest = 0;                           // scene px a second
    double out_of_view = 0;                       // share of the time out of the rest view
    double pan_lowest = 1e9, pan_highest = -1e9;  // the servo angles that centre it
    double tilt_lowest = 1e9, tilt_highest = -1e9;
    bool returned = false;  // back where it began, within 1000 s
};

double degrees(double radians) { return radians * 180 / CV_PI; }

Round walk(Target::Motion motion)
{
    const Target target(motion, kSceneSize);
    const PanTiltCamera camera(kSceneSize);
    const double f = PanTiltCamera::focal_length();
    const double dt = 0.05;
    Round r;
    int out = 0, samples = 0;
    cv::Point2d last = target.position(0);
    for (double t = dt; t < 1000 && !r.returned; t += dt, ++samples) {
        const cv::Point2d p = target.position(t);
        r.fastest = std::max(r.fastest, std::hypot(p.x - last.x, p.y - last.y) / dt);
        const cv::Point2d off = p - kSceneCentre;
        if (std::abs(off.x) > 320 + Target::kRadius || std::abs(off.y) > 240 + Target::kRadius)
            ++out;
        // Pan turns the view right as it falls, then tilt down as it rises.
        const double pan = 100 - degrees(std::atan2(off.x, f));
        const double tilt = 100 + degrees(std::atan2(off.y, std::hypot(f, off.x)));
        const cv::Point2d centred = camera.project(p, pan, tilt);
        EXPECT_NEAR(centred.x, 320, 0.5) << "t " << t;
        EXPECT_NEAR(centred.y, 240, 0.5) << "t " << t;
        r.pan_lowest = std::min(r.pan_lowest, pan);
        r.pan_highest = std::max(r.pan_highest, pan);
        r.tilt_lowest = std::min(r.tilt_lowest, tilt);
        r.tilt_highest = std::max(r.tilt_highest, tilt);
        r.returned =
            t > 30 && std::hypot(p.x - target.position(0).x, p.y - target.position(0).y) < 0.5;
        last = p;
    }
    r.out_of_view = static_cast<double>(out) / samples;
    return r;
}

// The default path: in view some 200 px off centre at the start, slow
// enough to follow, within the servos' reach everywhere, out of the rest
// view now and then, and back where it began after one round.
TEST(Target, PathIsSlowWithinReachAndLeavesTheRestViewNowAndThen)
{
    const Target target(Target::Motion::path, kSceneSize);
    const cv::Point2d start = target.position(0) - kSceneCentre;
    EXPECT_NEAR(std::hypot(start.x, start.y), 200, 20);
    EXPECT_LT(std::abs(start.x) + Target::kRadius, 320);
    EXPECT_LT(std::abs(start.y) + Target::kRadius, 240);

    const Round r = walk(Target::Motion::path);
    // The controller lags about 7 px for each px/s of target speed; the
    // ring's radius is 72 px.
    EXPECT_LE(r.fastest, 5.5);
    EXPECT_GT(r.out_of_view, 0.1);
    EXPECT_LT(r.out_of_view, 0.5);
    EXPECT_GT(r.pan_lowest, 31);
    EXPECT_LT(r.pan_highest, 130);
    EXPECT_GT(r.tilt_lowest, 31);
    EXPECT_LT(r.tilt_highest, 130);
    EXPECT_TRUE(r.returned);
}

// The fast one goes beyond where pan can turn, at over three times the speed.
TEST(Target, FastPathOutrunsTheServosReach)
{
    const Round path = walk(Target::Motion::path);
    const Round fast = walk(Target::Motion::fast);
    EXPECT_GT(fast.fastest, 3 * path.fastest);
    EXPECT_GT(fast.pan_highest, 131);
    EXPECT_GT(fast.out_of_view, 0);
    EXPECT_TRUE(fast.returned);
}

}  // namespace
