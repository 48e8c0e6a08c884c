// The law on a half-hidden target: frames drawn, their regions found and
// the target chosen as the program does, the follower on a clock the test
// steps. The mount stands still (nothing is taken from the follower), so
// the frames show the world as it is.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Board/servos.h"
#include "Follow/frame_seen.h"

namespace {

constexpr double kFps = 30, kLatency = 0.1;
constexpr int kRadius = 30;
const cv::Point kCentre(320, 240);

cv::Mat frame_with_disc(bool half_hidden)
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
    cv::circle(frame, kCentre, kRadius, cv::Scalar(0, 255, 255), cv::FILLED);
    if (half_hidden)
        cv::rectangle(frame, {0, 0}, {kCentre.x, 480}, cv::Scalar(60, 60, 60), cv::FILLED);
    return frame;
}

// A still target seen whole for a second, then with its left half hidden
// for a third of a second (a hand passing before it): the half's centroid
// is 0.42 radii off, but the half is a poorer measurement of the same
// place. Its error covers that pull; the bearing hardly moves at first and
// never by more than that error.
TEST(FollowHalfView, AHalfHiddenTargetPullsTheBearingLessThanItsError)
{
    Follower follower({}, {START_PAN, START_TILT}, BoardPose::at_start);
    TargetChoice choice(1);
    for (int k = 0; k < 40; ++k) {
        const double captured = k / kFps;
        const bool half = k >= 30;
        const cv::Mat frame = frame_with_disc(half);
        const std::optional<Chosen> chosen =
            choice.choose(band_regions(frame, kBuiltInBand), frame.size(),
                          expected_in(follower.expected(captured), frame.size()), captured);
        const FrameSeen seen = seen_of(chosen, frame.size());
        ASSERT_TRUE(seen.offset) << "frame " << k;
        follower.frame(captured, seen.offset, captured + kLatency);
        if (!half) continue;
        const double pulled = seen.offset->dx;
        EXPECT_GT(pulled, 0.4 * kRadius) << "frame " << k;
        EXPECT_GE(seen.offset->error, pulled) << "frame " << k;
        const std::optional<Follower::Expected> bearing = follower.expected(captured);
        ASSERT_TRUE(bearing) << "frame " << k;
        EXPECT_LT(std::abs(bearing->dx), seen.offset->error) << "frame " << k;
        if (k == 30) {
            EXPECT_LT(std::abs(bearing->dx), 0.1 * pulled) << "the first half's frame";
        }
    }
}

}  // namespace
