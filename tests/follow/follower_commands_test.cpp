// What the follower sends for what it sees: angles on the step the board
// takes, nothing that the servos' own dead band would swallow, and the pose
// it reckons with each servo acting once its own line has left.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "Follow/follower.h"
#include "tests/follow/desk_model.h"

namespace {

constexpr double kFrame = 1 / 30.0;
constexpr double kLatency = 0.1;
const WholePose kStart{START_PAN, START_TILT};

// The pixels off the frame's centre of a point `degrees` off its axis.
double pixels_for(double degrees)
{
    const double per_pixel = default_wiring(640).degrees_per_pixel;
    return std::tan(degrees * M_PI / 180) / std::tan(per_pixel * M_PI / 180);
}

// The first message for a still target `pan_off` and `tilt_off` degrees off
// the start, shown for a second of frames; `at`, when it was taken.
std::optional<LineWriter::Message> first_message(Follower& f, double pan_off, double tilt_off,
                                                 double* at = nullptr)
{
    for (int k = 0; k < 30; ++k) {
        const double captured = k * kFrame, now = captured + kLatency;
        f.frame(captured, Follower::Seen{pixels_for(pan_off), -pixels_for(tilt_off)}, now);
        if (std::optional<LineWriter::Message> m = f.take(now)) {
            if (at) *at = now;
            return m;
        }
    }
    return std::nullopt;
}

// A law whose own dead band opens at a tenth of a degree, so that the
// servos' band is the one that decides.
FollowSettings fine_settings()
{
    FollowSettings s;
    s.board_step = AngleStep::twentieth;
    s.dead_enter = 0;
    s.dead_leave = 0.1;
    return s;
}

// 5 us of pulse is 0.485 degree: closer than that to what a servo holds, a
// command moves nothing and is not sent; further, it is, to the twentieth.
TEST(FollowerCommands, NothingInsideTheServosDeadBand)
{
    const struct {
        double off;
        bool sent;
    } cases[] = {{0.3, false}, {0.4, false}, {0.55, true}, {0.7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.off);
        Follower f(fine_settings(), kStart, BoardPose::at_start);
        const std::optional<LineWriter::Message> m = first_message(f, c.off, 0);
        ASSERT_EQ(m.has_value(), c.sent) << (m ? m->bytes : "");
        if (!m) continue;
        EXPECT_EQ(std::abs(m->angles.pan - START_PAN * 100), std::lround(c.off * 20) * 5);
        EXPECT_EQ(m->angles.tilt, START_TILT * 100);
    }
}

// A target that drifts, in the law's own dead band of the mount or beyond:
// its axis moves, the servo turns or stands short of its angle by its band,
// and each step of the drift goes on the board's twentieths, finer than
// that band, so that the mount does not lag by up to it.
TEST(FollowerCommands, AMovingAxisGoesOnFinerThanTheServosDeadBand)
{
    FollowSettings s;
    s.board_step = AngleStep::twentieth;
    const double rate = 6;  // degrees a second: a fifth of a degree a frame
    std::vector<follow_test::Sent> sent;
    follow_test::run_desk(
        {}, s,
        [rate](double t) {
            return Pose{START_PAN - rate * std::max(t - 1, 0.0), double(START_TILT)};
        },
        4, &sent);
    std::vector<double> steps;
    for (std::size_t i = 1; i < sent.size(); ++i)
        if (sent[i].t >= 2.5)
            steps.push_back(std::abs(sent[i].angles.pan - sent[i - 1].angles.pan));
    ASSERT_GE(steps.size(), 20u) << "a message a frame or so while it drifts";
    // The drift a frame on average, the centroid's flicker about it.
    const double mean = std::accumulate(steps.begin(), steps.end(), 0.0) / double(steps.size());
    EXPECT_LT(mean, 0.3);
}

// A wider band, as a coarser servo's, keeps back what the default sends.
TEST(FollowerCommands, TheServosDeadBandIsASetting)
{
    FollowSettings s = fine_settings();
    s.servo_dead_band = 10;
    Follower f(s, kStart, BoardPose::at_start);
    EXPECT_FALSE(first_message(f, 0.7, 0));
}

// Each angle on the board's step: whole degrees for one that takes only
// those, twentieths for one that takes fractions.
TEST(FollowerCommands, AnglesGoOnTheBoardsStep)
{
    for (const AngleStep step : {AngleStep::whole, AngleStep::twentieth}) {
        FollowSettings s;
        s.board_step = step;
        Follower f(s, kStart, BoardPose::at_start);
        const std::optional<LineWriter::Message> m = first_message(f, 3.33, 2.22);
        ASSERT_TRUE(m);
        const int size = step == AngleStep::whole ? 100 : 5;
        EXPECT_EQ(m->angles.pan % size, 0) << m->bytes;
        EXPECT_EQ(m->angles.tilt % size, 0) << m->bytes;
        EXPECT_EQ(m->bytes.find('.') != std::string::npos, step == AngleStep::twentieth)
            << m->bytes;
    }
}

// The board sets pan once pan's line has arrived, tilt once the whole
// message has, each as long after as its own bytes take at 9600 baud; the
// servos then act within the board's pulse period.
TEST(FollowerCommands, EachServoActsWhenItsOwnLineHasLeft)
{
    const FollowSettings s = fine_settings();
    Follower f(s, kStart, BoardPose::at_start);
    double now = 0;
    const std::optional<LineWriter::Message> m = first_message(f, 3.35, 2.22, &now);
    ASSERT_TRUE(m);
    // "96.65\n102.2\n"-like.
    const auto carried = [&](std::size_t bytes) { return now + static_cast<double>(bytes) / 960; };
    ASSERT_EQ(m->bytes.find('.'), 2u) << m->bytes;
    EXPECT_NEAR(m->sent_by, carried(m->bytes.size()), 1e-9);
    const double pan_acts = carried(m->bytes.find('\n') + 1) + s.servo_wait;
    const double tilt_acts = carried(m->bytes.size()) + s.servo_wait;
    const double a_moment = 1e-4;  // 0.05 degree at the servos' speed
    EXPECT_EQ(f.pose_at(pan_acts - a_moment).pan, START_PAN);
    EXPECT_NE(f.pose_at(pan_acts + a_moment).pan, START_PAN);
    EXPECT_EQ(f.pose_at(tilt_acts - a_moment).tilt, START_TILT);
    EXPECT_NE(f.pose_at(tilt_acts + a_moment).tilt, START_TILT);
}

}  // namespace
