// Face detection on a real photograph, its frames drawn and shown in
// "result" on a private display. The stock cascade comes from the run folder.
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Code/vision/faces.h"
#include "tests/vision/highgui_display.h"

namespace {

const cv::Vec3b kRed(0, 0, 255);

class DetectAndDraw : public testing::Test {
protected:
    void SetUp() override
    {
        // One detector thread: the order of the faces found is then the
        // same from run to run.
        cv::setNumThreads(1);
        photo = cv::imread(ORVISTO_FACE_PHOTO);
        ASSERT_FALSE(photo.empty()) << ORVISTO_FACE_PHOTO;
        cascade = init_cascade();
        ASSERT_NE(cascade, nullptr);
    }

    // The detector's own answer on an unmarked copy, with the same settings.
    std::vector<cv::Rect> faces_in(const cv::Mat& img) const
    {
        std::vector<cv::Rect> faces;
        cascade->detectMultiScale(img.clone(), faces, 1.1, 2, 0, {60, 60}, {500, 500});
        return faces;
    }

    void detect(cv::Mat& img) { detect_and_draw(img, cascade.get(), tab); }

    cv::Mat photo;
    std::unique_ptr<cv::CascadeClassifier> cascade;
    face records[MAX_FACE] = {{{-1, -1}, -1}, {{7, 8}, 99}};
    face* tab[MAX_FACE] = {&records[0], &records[1]};
};

// A red frame of thickness 3 on the rectangle from tl to br, corners included.
// (The library's thick lines reach two pixels to each side of their path.)
void expect_frame(const cv::Mat& img, cv::Point tl, cv::Point br)
{
    const cv::Point mid((tl.x + br.x) / 2, (tl.y + br.y) / 2);
    for (int d = -1; d <= 1; ++d) {
        EXPECT_EQ(img.at<cv::Vec3b>(tl.y + d, mid.x), kRed) << tl << br << d;
        EXPECT_EQ(img.at<cv::Vec3b>(br.y + d, mid.x), kRed) << tl << br << d;
        EXPECT_EQ(img.at<cv::Vec3b>(mid.y, tl.x + d), kRed) << tl << br << d;
        EXPECT_EQ(img.at<cv::Vec3b>(mid.y, br.x + d), kRed) << tl << br << d;
    }
    EXPECT_EQ(img.at<cv::Vec3b>(tl), kRed);
    EXPECT_EQ(img.at<cv::Vec3b>(br), kRed);
    EXPECT_NE(img.at<cv::Vec3b>(tl.y + 3, mid.x), kRed);  // 3 thick, not more
    EXPECT_NE(img.at<cv::Vec3b>(tl.y - 3, mid.x), kRed);
    EXPECT_NE(img.at<cv::Vec3b>(mid.y, br.x + 3), kRed);
}

TEST_F(DetectAndDraw, FindsTheFaceWhereItIsAndShowsItFramed)
{
    cv::Mat img = photo.clone();
    const std::vector<cv::Rect> expected = faces_in(img);
    ASSERT_EQ(expected.size(), 1u);
    detect(img);

    // The face of the portrait: eyes about y 200, chin about 330, ears
    // about x 160 and 370.
    const face& f = records[0];
    EXPECT_GT(f.largeur, 180);
    EXPECT_LT(f.largeur, 280);
    EXPECT_GT(f.point.x, 240);
    EXPECT_LT(f.point.x, 285);
    EXPECT_GT(f.point.y, 190);
    EXPECT_LT(f.point.y, 245);
    // Exactly the detected square: centre in truncated halves, its width.
    const cv::Rect& r = expected[0];
    EXPECT_EQ(f.point, cv::Point((2 * r.x + r.width) / 2, (2 * r.y + r.height) / 2));
    EXPECT_EQ(f.largeur, r.width);
    // Record 1 holds no face and keeps its stale point.
    EXPECT_EQ(records[1].largeur, 0);
    EXPECT_EQ(records[1].point, cv::Point(7, 8));

    expect_frame(img, r.tl(), r.br());
    // Only the frame was drawn.
    cv::Mat outside = photo.clone();
    cv::rectangle(outside, r.tl(), r.br(), cv::Scalar(0, 0, 255), 3);
    EXPECT_EQ(cv::norm(img, outside, cv::NORM_INF), 0);

    const unsigned long window = vision_test::shown("result");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(cv::getWindowProperty("result", cv::WND_PROP_AUTOSIZE), cv::WINDOW_AUTOSIZE);
    const int frame_pixels = vision_test::count_pixels(img, kRed);
    const cv::Mat shot = vision_test::shot_showing(window, kRed, frame_pixels);
    EXPECT_GE(vision_test::count_pixels(shot, kRed), frame_pixels);
}

TEST_F(DetectAndDraw, ThreeFacesGiveThreeFramesAndTwoRecordsInTheDetectorsOrder)
{
    cv::Mat img;
    cv::hconcat(std::vector<cv::Mat>{photo, photo, photo}, img);
    const std::vector<cv::Rect> expected = faces_in(img);
    ASSERT_EQ(expected.size(), 3u);
    detect(img);

    for (const cv::Rect& r : expected) {
        // One face in each copy of the portrait.
        const int copy = r.x / photo.cols;
        EXPECT_EQ((r.x + r.width) / photo.cols, copy) << r;
        expect_frame(img, r.tl(), r.br());
    }
    for (int i = 0; i < MAX_FACE; ++i) {
        const cv::Rect& r = expected[i];
        EXPECT_EQ(records[i].point, cv::Point((2 * r.x + r.width) / 2, (2 * r.y + r.height) / 2));
        EXPECT_EQ(records[i].largeur, r.width);
    }
}

TEST_F(DetectAndDraw, NoFaceClearsBothRecords)
{
    cv::Mat img(photo.size(), CV_8UC3, cv::Scalar(90, 120, 150));
    detect(img);
    EXPECT_EQ(records[0].largeur, 0);
    EXPECT_EQ(records[1].largeur, 0);
    EXPECT_EQ(records[0].point, cv::Point(-1, -1));
    EXPECT_EQ(vision_test::count_pixels(img, kRed), 0);
}

TEST_F(DetectAndDraw, NullCascadeOnlyShowsTheFrame)
{
    cv::Mat img = photo.clone();
    detect_and_draw(img, nullptr, tab);
    EXPECT_EQ(cv::norm(img, photo, cv::NORM_INF), 0);
    EXPECT_EQ(records[0].point, cv::Point(-1, -1));
    EXPECT_EQ(records[0].largeur, -1);
    EXPECT_EQ(records[1].point, cv::Point(7, 8));
    EXPECT_EQ(records[1].largeur, 99);

    const unsigned long window = vision_test::shown("result");
    ASSERT_NE(window, 0u);
    // The portrait's flag-blue sky is there, no red frame.
    const cv::Vec3b sky = photo.at<cv::Vec3b>(40, 480);
    const cv::Mat shot = vision_test::shot_showing(window, sky, 1);
    EXPECT_GE(vision_test::count_pixels(shot, sky), 1);
    EXPECT_EQ(vision_test::count_pixels(shot, kRed), 0);
}

TEST_F(DetectAndDraw, RepeatedCallsKeepOneResultWindow)
{
    for (int i = 0; i < 3; ++i) {
        cv::Mat img = photo.clone();
        detect(img);
        vision_test::pump(20);
    }
    ASSERT_NE(vision_test::shown("result"), 0u);
    EXPECT_EQ(vision_test::count_windows("result"), 1u);
    EXPECT_GT(records[0].largeur, 0);
}

}  // namespace
