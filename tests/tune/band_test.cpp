// Teaching a band from a clicked square, widening it, and how it is written.
#include <climits>

#include <gtest/gtest.h>

#include "Tune/band_edit.h"
#include "Tune/located_view.h"
#include "Tune/teach.h"

// Failures show the band as it is printed.
void PrintTo(const Band& b, std::ostream* os) { *os << to_text(b); }

namespace {

// A 40 x 30 HSV image of `outside`, with the 9 x 9 square round (20, 15)
// spanning `low` to `high`: its left column low, the rest high.
cv::Mat hsv_with_square(cv::Vec3b outside, cv::Vec3b low, cv::Vec3b high)
{
    cv::Mat hsv(30, 40, CV_8UC3, outside);
    // The square covers x 16 to 24 and y 11 to 19. The high colour fills it first, then the low
    // one overwrites column 16; the other order would lose the low column.
    hsv(cv::Rect(16, 11, 9, 9)).setTo(high);
    hsv(cv::Rect(16, 11, 1, 9)).setTo(low);
    return hsv;
}

TEST(BandForSquare, CoversTheSquareWithItsMargins)
{
    const cv::Mat hsv = hsv_with_square({100, 50, 50}, {60, 150, 120}, {64, 180, 160});
    const std::optional<Band> band = band_for_square(hsv, {20, 15});
    ASSERT_TRUE(band);
    EXPECT_EQ(*band, (Band{60 - kHueMargin, 64 + kHueMargin, 150 - kSaturationMargin,
                           180 + kSaturationMargin, 120 - kValueMargin, 160 + kValueMargin}));
    EXPECT_FALSE(band->contains({100, 50, 50}));
}

TEST(BandForSquare, StopsAtTheEndsOfTheScales)
{
    // Each margin would run off a scale here: hue 2 to 177 is held to 0 to 179, saturation 10 to
    // 20 becomes 0 to 70, and value 230 to 250 becomes 180 to 255.
    const cv::Mat hsv = hsv_with_square({90, 0, 0}, {2, 10, 230}, {177, 20, 250});
    EXPECT_EQ(band_for_square(hsv, {20, 15}), (Band{0, 179, 0, 70, 180, 255}));
}

TEST(BandForSquare, SamplesOnlyWhatLiesInsideTheImage)
{
    cv::Mat hsv(30, 40, CV_8UC3, cv::Scalar(100, 200, 200));
    hsv.at<cv::Vec3b>(0, 0) = {40, 200, 200};
    hsv.at<cv::Vec3b>(0, 6) = {10, 200, 200};  // one column beyond the square
    // Round (1, 1) the square would span -3 to 5 both ways, so only 0 to 5 is sampled. Hue 40 at
    // the corner sets the low end; hue 10 in column 6 must not.
    const std::optional<Band> corner = band_for_square(hsv, {1, 1});
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->LowH, 40 - kHueMargin);
    EXPECT_EQ(corner->HighH, 100 + kHueMargin);

    // These squares lie wholly outside: x from -9 to -1, then y from 30 to 38 in an image whose
    // last row is 29. With nothing to sample there is no band.
    EXPECT_FALSE(band_for_square(hsv, {-5, 10}));
    EXPECT_FALSE(band_for_square(hsv, {10, 34}));
}

TEST(Band, MergedHoldsBoth)
{
    const Band a{20, 30, 100, 200, 120, 255}, b{50, 60, 90, 180, 150, 250};
    // The lower of the two lows and the higher of the two highs, channel by channel: hue 20 to 60
    // also takes in the gap between 30 and 50.
    EXPECT_EQ(merged(a, b), (Band{20, 60, 90, 200, 120, 255}));
    EXPECT_EQ(merged(b, a), merged(a, b));
}

TEST(Band, ContainsItsBounds)
{
    const Band b{20, 30, 100, 255, 100, 255};
    EXPECT_TRUE(b.contains({20, 100, 100}));
    EXPECT_TRUE(b.contains({30, 255, 255}));
    EXPECT_FALSE(b.contains({19, 200, 200}));
    EXPECT_FALSE(b.contains({31, 200, 200}));
    EXPECT_FALSE(b.contains({25, 99, 200}));
    EXPECT_FALSE(b.contains({25, 200, 99}));
}

TEST(Band, WrittenInTheThresholdOrder)
{
    // Six different numbers, so that two fields written in the wrong order would show.
    EXPECT_EQ(to_text(Band{1, 2, 3, 4, 5, 6}), "1 2 3 4 5 6");
    EXPECT_EQ(to_text(kBuiltInBand), "20 30 100 255 100 255");
}

TEST(StatusLine, ShareCentroidAndTheBuiltInBand)
{
    Located found;
    found.posX = 120;
    found.posY = 45;
    found.mask_share = 0.125;
    EXPECT_EQ(status_line(found, true), "mask 12.5%  centroid 120,45  built-in band: target");
    // A default Located stands for no target: its centroid is written as none, not as a pair of
    // numbers.
    EXPECT_EQ(status_line(Located{}, false), "mask 0.0%  centroid none  built-in band: none");
}

}  // namespace
