// The camera seam's capture times and the newest-frame policy on sources
// that stamp their frames badly or not at all; a recording's read-ahead and
// its playback at its own rate.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/frame_rate.h"
#include "Common/frame_source.h"
#include "Common/read_ahead.h"

namespace {

using Clock = FrameSource::Clock;
using std::chrono::milliseconds;

// Now on the steady clock, in the milliseconds V4L2 stamps its buffers in.
double ms_of(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

TEST(CaptureTime, TakesAPlausibleDriverStamp)
{
    const Clock::time_point asked = Clock::now(), got = asked + milliseconds(1);
    const Clock::time_point stamp = asked - milliseconds(300);
    EXPECT_NEAR(ms_of(capture_time(ms_of(stamp), asked, got)), ms_of(stamp), 1e-3);
}

TEST(CaptureTime, WithoutATrustedStampGoesByHowLongTheGrabWaited)
{
    const Clock::time_point asked = Clock::now();
    for (const double stamp_ms : {0.0, ms_of(asked + milliseconds(50)), ms_of(asked) - 60e3}) {
        // A grab that waited for the camera got a frame captured just then.
        const Clock::time_point waited = asked + milliseconds(20);
        EXPECT_EQ(capture_time(stamp_ms, asked, waited), waited) << stamp_ms;
        // One that came at once took a frame queued before it was asked for.
        EXPECT_LT(capture_time(stamp_ms, asked, asked + milliseconds(1)), asked) << stamp_ms;
    }
}

// Frames stamped `age` before they are grabbed, on a clock that moves 5 ms a grab.
class StampedSource : public FrameSource {
public:
    explicit StampedSource(Clock::duration age) : age_(age) {}
    bool grab() override
    {
        now_ += milliseconds(5);
        ++grabs;
        return true;
    }
    bool retrieve(cv::Mat& frame) override
    {
        frame = cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(grabs));
        return true;
    }
    Clock::time_point captured_at() const override { return now_ - age_; }
    Clock::time_point now() const override { return now_; }
    int grabs = 0;

private:
    Clock::duration age_;
    Clock::time_point now_ = Clock::now();
};

TEST(NewestFramePolicy, TakesTheFirstFrameCapturedAfterTheReadBegan)
{
    auto owned = std::make_unique<StampedSource>(milliseconds(12));
    StampedSource& source = *owned;
    const std::unique_ptr<FrameSource> camera = newest_frame(std::move(owned));
    cv::Mat frame;
    ASSERT_TRUE(camera->read(frame));
    // 5 and 10 ms in, the frames were captured before the read; 15 ms in, after.
    EXPECT_EQ(source.grabs, 3);
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 0)[0], 3);
}

TEST(NewestFramePolicy, StillGivesAFrameWhenNoneLooksNew)
{
    auto owned = std::make_unique<StampedSource>(std::chrono::hours(2));
    StampedSource& source = *owned;
    const std::unique_ptr<FrameSource> camera = newest_frame(std::move(owned));
    cv::Mat frame;
    ASSERT_TRUE(camera->read(frame));
    EXPECT_GT(source.grabs, 1);
    EXPECT_LE(source.grabs, 17) << "gave up discarding after more than any camera queues";
    ASSERT_TRUE(camera->read(frame));
}

// A recording told as a script: a number is a frame of that value, 'x' a
// read that fails, '!' one the library throws on. Frames are decoded in
// place, into the picture the caller hands over, as the capture library does.
class ScriptedSource : public FrameSource {
public:
    explicit ScriptedSource(std::string script) : script_(std::move(script)) {}
    bool grab() override
    {
        const char step = next_ < script_.size() ? script_[next_] : 'x';
        ++next_;
        if (step == '!') throw std::runtime_error("bad frame");
        value_ = step;
        return step != 'x';
    }
    bool retrieve(cv::Mat& frame) override
    {
        frame.create(4, 4, CV_8UC3);
        frame.setTo(cv::Scalar::all(value_ - '0'));
        return true;
    }
    Clock::time_point captured_at() const override
    {
        return Clock::time_point(std::chrono::seconds(next_));
    }

private:
    std::string script_;
    std::size_t next_ = 0;
    char value_ = 0;
};

// What the loop sees, read by read, in the script's own letters.
std::string reads_of(FrameSource& source, int reads, std::vector<cv::Mat>* kept = nullptr)
{
    std::string seen;
    for (int i = 0; i < reads; ++i) {
        cv::Mat frame;
        try {
            seen +=
                source.read(frame) ? static_cast<char>('0' + frame.at<cv::Vec3b>(0, 0)[0]) : 'x';
        } catch (const std::runtime_error&) {
            seen += '!';
        }
        if (kept && !frame.empty()) kept->push_back(frame);
    }
    return seen;
}

TEST(ReadAhead, HandsOverWhatTheRecordingGivesInItsOrder)
{
    for (const std::string script : {"123", "1x2", "12!3", "!1", "x", "1!!2x3"}) {
        ScriptedSource direct(script);
        const std::string want = reads_of(direct, static_cast<int>(script.size()) + 2);
        const std::unique_ptr<FrameSource> ahead =
            read_ahead(std::make_unique<ScriptedSource>(script));
        EXPECT_EQ(reads_of(*ahead, static_cast<int>(script.size()) + 2), want) << script;
    }
}

TEST(ReadAhead, FramesTheLoopHoldsStayItsOwn)
{
    const std::unique_ptr<FrameSource> ahead =
        read_ahead(std::make_unique<ScriptedSource>("123456"));
    std::vector<cv::Mat> kept;
    ASSERT_EQ(reads_of(*ahead, 6, &kept), "123456");
    // The reader went on decoding in place while these were held.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].at<cv::Vec3b>(3, 3)[0], i + 1) << "frame " << i + 1;
}

TEST(ReadAhead, EndsWhileAFrameWaitsUntaken)
{
    const std::unique_ptr<FrameSource> ahead = read_ahead(std::make_unique<ScriptedSource>("12"));
    cv::Mat frame;
    ASSERT_TRUE(ahead->read(frame));
}

// A recording's frames on a clock the test moves: each grab decodes for
// 1 ms, a sleep moves the clock on, and the file stamps nothing useful.
class DecodedSource : public FrameSource {
public:
    explicit DecodedSource(Clock::time_point& clock) : clock_(clock) {}
    bool grab() override
    {
        clock_ += milliseconds(1);
        return true;
    }
    bool retrieve(cv::Mat& frame) override
    {
        frame = cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(0));
        return true;
    }
    Clock::time_point captured_at() const override { return clock_ - std::chrono::hours(1); }
    Clock::time_point now() const override { return clock_; }
    void sleep_until(Clock::time_point t) const override { clock_ = std::max(clock_, t); }

private:
    Clock::time_point& clock_;
};

double ms_from(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// At 10 frames a second, a loop that works 20 ms a frame gets one every
// 100 ms, each captured, for it, as it is handed over.
TEST(AtFrameRate, HandsOverAFrameAPeriodAfterTheLastStampedThen)
{
    Clock::time_point clock = Clock::now();
    const std::unique_ptr<FrameSource> recording =
        at_frame_rate(std::make_unique<DecodedSource>(clock), 10);
    cv::Mat frame;
    std::vector<Clock::time_point> captured;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(recording->read(frame));
        EXPECT_EQ(recording->captured_at(), clock) << "frame " << i;
        captured.push_back(recording->captured_at());
        clock += milliseconds(20);
    }
    for (std::size_t i = 1; i < captured.size(); ++i)
        EXPECT_DOUBLE_EQ(ms_from(captured[i - 1], captured[i]), 100) << "frame " << i;
}

// A loop that fell behind gets the next frame at once, and the one after a
// whole period later: no burst to catch up.
TEST(AtFrameRate, ALoopThatFellBehindIsNotCaughtUpWithABurst)
{
    Clock::time_point clock = Clock::now();
    const std::unique_ptr<FrameSource> recording =
        at_frame_rate(std::make_unique<DecodedSource>(clock), 10);
    cv::Mat frame;
    ASSERT_TRUE(recording->read(frame));
    clock += milliseconds(350);
    const Clock::time_point late = clock;
    ASSERT_TRUE(recording->read(frame));
    EXPECT_DOUBLE_EQ(ms_from(late, recording->captured_at()), 1) << "only its decoding";
    const Clock::time_point handed = recording->captured_at();
    ASSERT_TRUE(recording->read(frame));
    EXPECT_DOUBLE_EQ(ms_from(handed, recording->captured_at()), 100);
}

TEST(PlaybackFps, IsWhatTheRecordingSaysWhenACameraCouldHaveIt)
{
    const struct {
        double said, played;
    } cases[] = {{10, 10},
                 {29.97, 29.97},
                 {60, 60},
                 {0, kDefaultFps},
                 {-1, kDefaultFps},
                 {90000, kDefaultFps},
                 {std::nan(""), kDefaultFps},
                 {0.01, kDefaultFps}};
    for (const auto& c : cases) EXPECT_EQ(playback_fps(c.said), c.played) << c.said;
}

}  // namespace
