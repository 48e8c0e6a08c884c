// Where the follower sees its target: to a fraction of a pixel, for the
// bearing; at whole pixels, for the marks the tracker draws.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Follow/frame_seen.h"

namespace {

// The default band's yellow, a disc as the desk draws its target, at a
// centre between pixels.
cv::Mat frame_with_disc(cv::Point2d centre)
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
    cv::circle(frame, cv::Point(cvRound(centre.x * 16), cvRound(centre.y * 16)), 20 * 16,
               cv::Scalar(0, 212, 255), cv::FILLED, cv::LINE_AA, 4);
    return frame;
}

TEST(FrameSeen, TheOffsetKeepsThePixelsFractionTheMarksDoNot)
{
    for (const double fraction : {0.0, 0.25, 0.5, 0.75}) {
        const cv::Point2d centre(400 + fraction, 200 + fraction);
        const FrameSeen seen = locate_target(frame_with_disc(centre), kBuiltInBand);
        ASSERT_TRUE(seen.offset) << fraction;
        EXPECT_NEAR(seen.offset->dx, centre.x - 320, 0.1) << fraction;
        EXPECT_NEAR(seen.offset->dy, centre.y - 240, 0.1) << fraction;
        EXPECT_EQ(seen.x, 400) << fraction;
        EXPECT_EQ(seen.y, 200) << fraction;
    }
}

TEST(FrameSeen, WithoutTheTargetThereIsNoOffset)
{
    const FrameSeen seen =
        locate_target(cv::Mat(480, 640, CV_8UC3, cv::Scalar(40, 40, 40)), kBuiltInBand);
    EXPECT_FALSE(seen.offset);
    EXPECT_EQ(seen.x, INT_MIN);
    EXPECT_EQ(seen.y, INT_MIN);
}

}  // namespace
