// The colour target locator: smoothing, band, centroid.
#include <climits>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Code/vision/locator.h"

namespace {

// Yellow whose hue is 25, in the middle of the default band.
const cv::Scalar kYellow(0, 212, 255);

struct Mask {
    const char* name;
    cv::Size size;
    std::vector<std::pair<cv::Point, uchar>> pixels;  // empty + fill: whole mask
    bool fill;
    int posX, posY;
    double meanX, meanY;  // unrounded; empty: none
};
void PrintTo(const Mask& c, std::ostream* os) { *os << c.name; }

class Centroid : public testing::TestWithParam<Mask> {};

TEST_P(Centroid, GivesTruncatedMeanOfNonZeroPixels)
{
    const Mask& c = GetParam();
    cv::Mat mask(c.size, CV_8UC1, cv::Scalar(c.fill ? 255 : 0));
    for (const auto& [at, value] : c.pixels) mask.at<uchar>(at) = value;
    int posX = 7, posY = 7;
    Position_moy(mask, &posX, &posY);
    EXPECT_EQ(posX, c.posX);
    EXPECT_EQ(posY, c.posY);
    double meanX = 7, meanY = 7;
    EXPECT_EQ(mask_centroid(mask, &meanX, &meanY), c.posX != INT_MIN);
    if (c.posX == INT_MIN) return;
    EXPECT_DOUBLE_EQ(meanX, c.meanX);
    EXPECT_DOUBLE_EQ(meanY, c.meanY);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Centroid,
    testing::Values(Mask{"empty", {640, 480}, {}, false, INT_MIN, INT_MIN, 0, 0},
                    Mask{"one_pixel", {640, 480}, {{{37, 411}, 255}}, false, 37, 411, 37, 411},
                    Mask{"two_pixels_truncate",
                         {640, 480},
                         {{{10, 5}, 255}, {{11, 5}, 255}},
                         false,
                         10,
                         5,
                         10.5,
                         5},
                    Mask{"full_640x480", {640, 480}, {}, true, 319, 239, 319.5, 239.5},
                    // Values 1 and 255 weigh the same: (0 + 2 + 9) / 3 and (0 + 0 + 3) / 3.
                    Mask{"mixed_values",
                         {20, 20},
                         {{{0, 0}, 1}, {{2, 0}, 255}, {{9, 3}, 1}},
                         false,
                         3,
                         1,
                         11 / 3.0,
                         1}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame of one colour, run through the locator with the given band.
cv::Mat mask_of(const cv::Scalar& bgr, int lowH, int highH, int lowS, int highS, int lowV,
                int highV)
{
    const cv::Mat frame(60, 80, CV_8UC3, bgr);
    cv::Mat hsv(frame.size(), CV_8UC3), mask(frame.size(), CV_8UC1);
    traitement(frame, hsv, mask, lowH, highH, lowS, highS, lowV, highV);
    return mask;
}

struct Band {
    const char* name;
    int lowH, highH, lowS, highS, lowV, highV;
    bool selected;
};
void PrintTo(const Band& c, std::ostream* os) { *os << c.name; }

class LocatorBand : public testing::TestWithParam<Band> {};

// kYellow converts to exactly H 25, S 255, V 255.
TEST_P(LocatorBand, BoundsAreInclusive)
{
    const Band& b = GetParam();
    const cv::Mat mask = mask_of(kYellow, b.lowH, b.highH, b.lowS, b.highS, b.lowV, b.highV);
    EXPECT_EQ(cv::countNonZero(mask), b.selected ? mask.rows * mask.cols : 0);
}

INSTANTIATE_TEST_SUITE_P(Bands, LocatorBand,
                         testing::Values(Band{"default", 20, 30, 100, 255, 100, 255, true},
                                         Band{"hue_at_low", 25, 30, 100, 255, 100, 255, true},
                                         Band{"hue_at_high", 20, 25, 100, 255, 100, 255, true},
                                         Band{"hue_above", 26, 30, 100, 255, 100, 255, false},
                                         Band{"hue_below", 20, 24, 100, 255, 100, 255, false},
                                         Band{"saturation_at_edge", 20, 30, 255, 255, 100, 255,
                                              true},
                                         Band{"value_at_edge", 20, 30, 100, 255, 255, 255, true},
                                         Band{"low_above_high", 30, 20, 100, 255, 100, 255, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Locator, DullOrDarkYellowStaysOutOfTheDefaultBand)
{
    // Hue 25 but saturation about 96, then value about 99.
    EXPECT_EQ(cv::countNonZero(mask_of({160, 203, 255}, 20, 30, 100, 255, 100, 255)), 0);
    EXPECT_EQ(cv::countNonZero(mask_of({0, 82, 99}, 20, 30, 100, 255, 100, 255)), 0);
}

TEST(Locator, SmoothsBeforeThresholding)
{
    cv::Mat frame(60, 80, CV_8UC3, cv::Scalar(0, 0, 0));
    frame.at<cv::Vec3b>(30, 40) = {0, 212, 255};
    cv::Mat hsv, mask;
    traitement(frame, hsv, mask, 20, 30, 100, 255, 100, 255);
    EXPECT_EQ(cv::countNonZero(mask), 0);
}

TEST(Locator, ReplicatesTheBorderWhenSmoothing)
{
    // A 3-column strip on the left edge: with the edge replicated outward the
    // edge column stays yellow enough; mirrored it would drop out of the band.
    cv::Mat frame(40, 40, CV_8UC3, cv::Scalar(0, 0, 0));
    frame.colRange(0, 3).setTo(kYellow);
    cv::Mat hsv, mask;
    traitement(frame, hsv, mask, 20, 30, 100, 255, 100, 255);

    // By hand: the 15-tap kernel centred on column 0 reads columns -7 to 7;
    // replicated, -7 to -1 repeat column 0, so taps 0 to 9 fall on yellow
    // (H 25, S 255, V 255) and the rest on black. Rows are all alike here.
    const cv::Mat taps = cv::getGaussianKernel(15, 0, CV_64F);
    double on_yellow = 0;
    for (int i = 0; i < 10; ++i) on_yellow += taps.at<double>(i);
    const int s_and_v = cvRound(255 * on_yellow);
    EXPECT_EQ(hsv.at<cv::Vec3b>(20, 0), cv::Vec3b(cvRound(25 * on_yellow), s_and_v, s_and_v));
    EXPECT_EQ(cv::countNonZero(mask.col(0)), 40);
}

TEST(Locator, LeavesTheFrameUnchangedAndFillsTheWorkImagesInPlace)
{
    cv::Mat frame(48, 64, CV_8UC3);
    cv::randu(frame, 0, 256);
    cv::circle(frame, {20, 30}, 8, kYellow, cv::FILLED);
    const cv::Mat before = frame.clone();
    cv::Mat hsv(frame.size(), CV_8UC3), mask(frame.size(), CV_8UC1);
    const uchar* hsv_data = hsv.data;
    const uchar* mask_data = mask.data;

    traitement(frame, hsv, mask, 20, 30, 100, 255, 100, 255);

    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0);
    EXPECT_EQ(hsv.data, hsv_data);  // allocated once by the caller, reused
    EXPECT_EQ(mask.data, mask_data);
    int posX, posY;
    Position_moy(mask, &posX, &posY);
    EXPECT_NEAR(posX, 20, 1);
    EXPECT_NEAR(posY, 30, 1);
}

}  // namespace
