// The tracking overlay: centre ring and target cross, read back from pixels.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "Code/vision/overlay.h"

namespace {

// Colours are in OpenCV's order: blue, green, red.
const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kGreen(0, 255, 0);
const cv::Vec3b kBlue(255, 0, 0);
const cv::Vec3b kRed(0, 0, 255);

// Draws on plain white, so every pixel that is not white was painted by the overlay.
cv::Mat drawn(cv::Size size, int posX, int posY)
{
    cv::Mat frame(size, CV_8UC3, cv::Scalar(255, 255, 255));
    Affichage_Tracking(frame, posX, posY, size.width, size.height);
    return frame;
}

struct Cross {
    const char* name;
    cv::Size size;
    int posX, posY;
    cv::Point centre;  // where the cross must be
    cv::Vec3b colour;
};
void PrintTo(const Cross& c, std::ostream* os) { *os << c.name; }

class OverlayCross : public testing::TestWithParam<Cross> {};

// Probes single pixels of the ring and the cross, on the shape and just off it, so both a missing
// stroke and one too thick or too long are caught.
TEST_P(OverlayCross, DrawsTheRingAndTheCross)
{
    const Cross& c = GetParam();
    const cv::Mat f = drawn(c.size, c.posX, c.posY);
    const cv::Point mid(c.size.width / 2, c.size.height / 2);
    // Integer arithmetic truncates: 481 * 15 / 100 is 72.
    const int rayon = c.size.height * 15 / 100;

    // Ring: on the circle's left and right ends (the cross may cover the rest).
    EXPECT_EQ(f.at<cv::Vec3b>(mid + cv::Point(rayon, 0)), kGreen);
    EXPECT_EQ(f.at<cv::Vec3b>(mid - cv::Point(rayon, 0)), kGreen);
    EXPECT_EQ(f.at<cv::Vec3b>(mid + cv::Point(0, rayon + 6)), kWhite);

    // Cross: 20-pixel arms each way, 4 thick, clipped at the frame's edge.
    const cv::Rect inside({0, 0}, c.size);
    // The offset (10, 1) lies off the arm's axis, so a line one pixel thick would fail. Points
    // beyond the frame are skipped: at (5, 0) the left and upper arm ends do not exist.
    for (const cv::Point arm : {cv::Point(0, 0), cv::Point(-20, 0), cv::Point(20, 0),
                                cv::Point(0, -20), cv::Point(0, 20), cv::Point(10, 1)}) {
        const cv::Point at = c.centre + arm;
        if (inside.contains(at)) {
            EXPECT_EQ(f.at<cv::Vec3b>(at), c.colour) << at;
        }
    }
    // Just past the arm ends, and beside an arm at 5 pixels where a thickness of 4 does not reach.
    for (const cv::Point off : {cv::Point(24, 0), cv::Point(0, 24), cv::Point(10, 5)}) {
        const cv::Point at = c.centre + off;
        if (inside.contains(at)) {
            EXPECT_EQ(f.at<cv::Vec3b>(at), kWhite) << at;
        }
    }
}

// A target counts as absent only when both coordinates are at most 4: (4, 4) gives a red cross in
// the centre, while (5, 0) and (0, 100) are real targets and give blue ones.
INSTANTIATE_TEST_SUITE_P(
    Targets, OverlayCross,
    testing::Values(Cross{"no_target", {640, 480}, INT_MIN, INT_MIN, {320, 240}, kRed},
                    Cross{"corner_counts_as_none", {640, 480}, 4, 4, {320, 240}, kRed},
                    Cross{"top_edge", {640, 480}, 5, 0, {5, 0}, kBlue},
                    Cross{"left_edge", {640, 480}, 0, 100, {0, 100}, kBlue},
                    Cross{"on_centre", {640, 480}, 320, 240, {320, 240}, kBlue},
                    Cross{"target", {640, 480}, 500, 100, {500, 100}, kBlue},
                    Cross{"odd_size", {641, 481}, INT_MIN, INT_MIN, {320, 240}, kRed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overlay, NoMarkAtTheCornerForAnAlmostZeroCentroid)
{
    const cv::Mat f = drawn({640, 480}, 4, 4);
    EXPECT_EQ(f.at<cv::Vec3b>(4, 4), kWhite);
    // A cross drawn at (4, 4) would have its lower arm run down to y 24 and cover this pixel.
    EXPECT_EQ(f.at<cv::Vec3b>(4, 20), kWhite);
}

TEST(Overlay, RingRadiusTruncatesForOddHeights)
{
    // 481 rows: radius 72.15 -> 72, centre (320, 240).
    const cv::Mat f = drawn({641, 481}, INT_MIN, INT_MIN);
    EXPECT_EQ(f.at<cv::Vec3b>(240, 320 + 72), kGreen);
    EXPECT_EQ(f.at<cv::Vec3b>(240 - 72, 320), kGreen);
    EXPECT_EQ(f.at<cv::Vec3b>(240, 320 + 75), kWhite);
}

struct Ring {
    int height;
    // For 479 rows 71.85 becomes 71, and for 350 rows 52.5 becomes 52, where rounding to nearest
    // would give 72 for the first.
    int radius;  // 0.15 x height, truncated
};
void PrintTo(const Ring& r, std::ostream* os) { *os << "height " << r.height; }

class OverlayRing : public testing::TestWithParam<Ring> {};

// The ring is the circle the controller divides by, to the pixel: its radius
// truncated, also where 0.15 x height has a fraction of a half or more.
TEST_P(OverlayRing, IsTheCircleOfTheTruncatedRadius)
{
    const Ring& r = GetParam();
    const cv::Size size(640, r.height);
    const cv::Mat f = drawn(size, INT_MIN, INT_MIN);
    cv::Mat want(size, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::circle(want, {320, r.height / 2}, r.radius, cv::Scalar(kGreen), 4, cv::LINE_8, 0);
    cv::Mat green, want_green;
    // Only pure green is compared, which leaves the red cross out. Its arms end about 20 pixels
    // from the centre, well inside even the smallest ring here, radius 34, so it hides no ring
    // pixel.
    cv::inRange(f, kGreen, kGreen, green);
    cv::inRange(want, kGreen, kGreen, want_green);
    // The comparison marks every pixel that is green in one image only, so a missing ring pixel
    // and an extra one both count.
    EXPECT_EQ(cv::countNonZero(green != want_green), 0);
}

INSTANTIATE_TEST_SUITE_P(Heights, OverlayRing,
                         testing::Values(Ring{480, 72}, Ring{479, 71}, Ring{481, 72}, Ring{576, 86},
                                         Ring{230, 34}, Ring{350, 52}, Ring{484, 72}, Ring{486, 72},
                                         Ring{490, 73}, Ring{1080, 162}),
                         [](const auto& info) { return std::to_string(info.param.height); });

}  // namespace
