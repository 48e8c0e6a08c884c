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

// A frame as the program takes it: its regions, the target chosen, and the
// follower told what was seen, a latency after the capture.
FrameSeen follow_frame(Follower& follower, TargetChoice& choice, const cv::Mat& frame,
                       double captured)
{
    const std::optional<Chosen> chosen =
        choice.choose(band_regions(frame, kBuiltInBand), frame.size(),
                      expected_in(follower.expected(captured), frame.size()), captured);
    const FrameSeen seen = seen_of(chosen, frame.size());
    follower.frame(captured, seen.offset, captured + kLatency);
    return seen;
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
        const FrameSeen seen = follow_frame(follower, choice, frame, captured);
        ASSERT_TRUE(seen.offset) << "frame " << k;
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

// The disc streaked by its motion over the exposure: a stadium `length`
// pixels longer than it is wide, centred `right` pixels right of the centre.
cv::Mat frame_with_streak(int right, int length)
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
    const cv::Point from(kCentre.x + right - length / 2, kCentre.y);
    const cv::Point to(kCentre.x + right + length / 2, kCentre.y);
    cv::circle(frame, from, kRadius, cv::Scalar(0, 255, 255), cv::FILLED);
    cv::circle(frame, to, kRadius, cv::Scalar(0, 255, 255), cv::FILLED);
    cv::rectangle(frame, {from.x, kCentre.y - kRadius}, {to.x, kCentre.y + kRadius},
                  cv::Scalar(0, 255, 255), cv::FILLED);
    return frame;
}

// A still target seen whole for a second, then streaked, its middle 15 px to
// the right (it moved, and smeared over the exposure as it went): a streak's
// centroid is where the target was in mid-exposure, as good a measurement as
// a sharp disc's. It has next to no error of its own, and the bearing is
// there within a few frames: weighed as a poor one, it would lag the target while the
// mount turns.
TEST(FollowStreak, AStreakedTargetIsMeasuredInFull)
{
    constexpr int kRight = 15, kLength = 40;
    Follower follower({}, {START_PAN, START_TILT}, BoardPose::at_start);
    TargetChoice choice(1);
    for (int k = 0; k < 40; ++k) {
        const double captured = k / kFps;
        const bool streaked = k >= 30;
        const cv::Mat frame =
            streaked ? frame_with_streak(kRight, kLength) : frame_with_disc(false);
        const FrameSeen seen = follow_frame(follower, choice, frame, captured);
        ASSERT_TRUE(seen.offset) << "frame " << k;
        if (!streaked) continue;
        EXPECT_NEAR(seen.offset->dx, kRight, 1) << "frame " << k;
        EXPECT_LT(seen.offset->error, 2) << "frame " << k;
        const std::optional<Follower::Expected> bearing = follower.expected(captured);
        ASSERT_TRUE(bearing) << "frame " << k;
        if (k >= 34) {
            EXPECT_NEAR(bearing->dx, kRight, 2) << "frame " << k;
        }
    }
}

}  // namespace
