// The virtual camera's views against its model: where a scene point lands
// for given servo angles, checked on rendered frames.
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"

namespace {

const double kPi = 3.14159265358979323846;
const cv::Point2d kSceneCentre(kSceneSize.width / 2, kSceneSize.height / 2);
const cv::Point2d kFrameCentre(320, 240);

double shift(double degrees)
{
    return PanTiltCamera::focal_length() * std::tan(degrees * kPi / 180);
}

// A black scene with one small white dot.
cv::Mat marked_scene(cv::Point2d at)
{
    cv::Mat scene(kSceneSize, CV_8UC3, cv::Scalar::all(0));
    cv::circle(scene, cv::Point(cvRound(at.x * 16), cvRound(at.y * 16)), 3 * 16,
               cv::Scalar::all(255), cv::FILLED, cv::LINE_AA, 4);
    return scene;
}

// Brightness-weighted centre of the dot in a rendered frame.
cv::Point2d find_dot(const cv::Mat& frame)
{
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, grey, 60, 0, cv::THRESH_TOZERO);  // not the dark border
    const cv::Moments m = cv::moments(grey);
    if (m.m00 == 0) return {-1, -1};
    return {m.m10 / m.m00, m.m01 / m.m00};
}

cv::Point2d rendered(cv::Point2d scene_px, double pan, double tilt)
{
    const PanTiltCamera camera(kSceneSize);
    cv::Mat frame;
    camera.render(marked_scene(scene_px), pan, tilt, frame);
    EXPECT_EQ(frame.size(), cv::Size(640, 480));
    EXPECT_EQ(frame.type(), CV_8UC3);
    return find_dot(frame);
}

void expect_near(cv::Point2d got, cv::Point2d want, double tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

TEST(PanTiltCamera, RestViewLooksAtTheSceneCentre)
{
    const PanTiltCamera camera(kSceneSize);
    expect_near(camera.project(kSceneCentre, 100, 100), kFrameCentre, 1e-9, "model");
    expect_near(rendered(kSceneCentre, 100, 100), kFrameCentre, 0.3, "rendered");
    // One to one at rest: a point 100 px right of and 50 px above the centre.
    expect_near(rendered(kSceneCentre + cv::Point2d(100, -50), 100, 100), {420, 190}, 0.3,
                "rendered offset point");
}

// A pure pan or tilt turn moves the scene's centre by f tan(turn): lowering
// pan turns the view right, so the scene slides left; raising tilt turns it
// down, so the scene slides up.
TEST(PanTiltCamera, TurnsMoveTheSceneByFocalLengthTimesTangent)
{
    struct Case {
        const char* name;
        double pan, tilt;
        cv::Point2d want;
    };
    const Case cases[] = {
        {"pan lowered 10", 90, 100, {320 - shift(10), 240}},
        {"pan raised 10", 110, 100, {320 + shift(10), 240}},
        {"pan lowered 1", 99, 100, {320 - shift(1), 240}},
        {"pan lowered 25", 75, 100, {320 - shift(25), 240}},
        {"tilt raised 10", 100, 110, {320, 240 - shift(10)}},
        {"tilt lowered 10", 100, 90, {320, 240 + shift(10)}},
        {"tilt raised 20", 100, 120, {320, 240 - shift(20)}},
        {"tilt lowered 0.5", 100, 99.5, {320, 240 + shift(0.5)}},
    };
    const PanTiltCamera camera(kSceneSize);
    for (const Case& c : cases) {
        expect_near(camera.project(kSceneCentre, c.pan, c.tilt), c.want, 1e-6,
                    std::string(c.name) + " (model)");
        expect_near(rendered(kSceneCentre, c.pan, c.tilt), c.want, 0.3,
                    std::string(c.name) + " (rendered)");
    }
}

// Off-centre points and combined turns: the frames agree with project().
TEST(PanTiltCamera, RenderedViewsMatchTheModel)
{
    struct Case {
        cv::Point2d scene_offset;
        double pan, tilt;
    };
    const Case cases[] = {
        {{200, 0}, 100, 100},     {{160, 120}, 90, 105},   {{300, 200}, 75, 115},
        {{500, -400}, 60, 80},    {{-900, 700}, 130, 130}, {{0, -600}, 100, 70},
        {{-250, -150}, 130, 80},  {{700, 500}, 45, 125},   {{1100, -800}, 30, 65},
        {{-1100, -850}, 130, 65},
    };
    const PanTiltCamera camera(kSceneSize);
    for (const Case& c : cases) {
        const cv::Point2d at = kSceneCentre + c.scene_offset;
        const cv::Point2d want = camera.project(at, c.pan, c.tilt);
        const std::string what = "offset " + std::to_string(c.scene_offset.x) + ","
                                 + std::to_string(c.scene_offset.y) + " at pan "
                                 + std::to_string(c.pan) + " tilt " + std::to_string(c.tilt);
        ASSERT_TRUE(want.inside(cv::Rect2d(10, 10, 620, 460))) << what << " lands at " << want;
        expect_near(rendered(at, c.pan, c.tilt), want, 0.5, what);
    }
}

// Turned past the picture's edge the camera sees the dark beyond, never a
// mirrored copy of the picture.
TEST(PanTiltCamera, NothingShowsBeyondThePicture)
{
    const PanTiltCamera camera(kSceneSize);
    const cv::Mat white(kSceneSize, CV_8UC3, cv::Scalar::all(255));
    cv::Mat frame;
    camera.render(white, 30, 100, frame);  // 70 degrees right: the right part looks past 90
    EXPECT_EQ(frame.at<cv::Vec3b>(240, 639), cv::Vec3b(40, 40, 40));
    EXPECT_EQ(frame.at<cv::Vec3b>(240, 0), cv::Vec3b(255, 255, 255));
    EXPECT_TRUE(std::isnan(camera.project(kSceneCentre + cv::Point2d(-1000, 0), 30, 100).x));
}

}  // namespace
