// The rig as the tracker's locator sees it: the background never reads as
// a target, the disc is found where the camera model puts it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "locate.h"
#include "pan_tilt_camera.h"
#include "scene.h"
#include "target.h"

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
