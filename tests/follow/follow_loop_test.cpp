// orvisto-follow's program logic in-process: its handshake and its loop on a
// camera whose clock the test steps, a board that answers and takes bytes as
// each case has it, and sinks that keep what they were handed. 30 frames a
// second, each handed over 100 ms after its capture; nothing sleeps.
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Board/board_version.h"
#include "Board/servos.h"
#include "Follow/board_report.h"
#include "Follow/follow_loop.h"
#include "Follow/status_print.h"
#include "Follow/trace_file.h"
#include "Follow/trace_sink.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

using Clock = FrameSource::Clock;

// A hair over a thirtieth of a second: no frame falls exactly a second
// before another, where the status line's count would turn on a rounding.
constexpr auto kStep = std::chrono::microseconds(33334);
constexpr auto kLatency = std::chrono::milliseconds(100);
constexpr char kCamera[] = "/dev/video0 (Test Camera)";
constexpr char kBoard[] = "/dev/board-test";

// Where frame k shows the target.
enum class Shown { none, right, centre };
using Script = std::function<Shown(int)>;

Script always(Shown s)
{
    return [s](int) { return s; };
}

class SteppedCamera : public FrameSource {
public:
    // `frames` frames, then none: the recording's end, or with `gone` an
    // unplugged camera.
    SteppedCamera(int frames, Script script, bool gone = false)
        : frames_(frames), script_(std::move(script)), gone_(gone)
    {
    }

    bool grab() override
    {
        if (next_ == frames_) return false;
        captured_ = start_ + next_ * kStep;
        now_ = captured_ + kLatency;
        shown_ = script_(next_++);
        return true;
    }
    bool retrieve(cv::Mat& frame) override
    {
        frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
        if (shown_ != Shown::none)
            cv::circle(frame, {shown_ == Shown::right ? 480 : 320, 240}, 30,
                       cv::Scalar(0, 255, 255), cv::FILLED);
        return true;
    }
    Clock::time_point captured_at() const override { return captured_; }
    Clock::time_point now() const override { return now_; }
    bool gone() const override { return gone_ && next_ == frames_; }

    int grabbed() const { return next_; }

private:
    int frames_;
    Script script_;
    bool gone_;
    int next_ = 0;
    Shown shown_ = Shown::none;
    Clock::time_point start_{std::chrono::hours(1)};
    Clock::time_point now_ = start_, captured_ = start_;
};

// A board that answers `answer` and takes bytes until write number
// `fails_at` (from 0), which ends `failure`; unplugged after `present_for`
// frames.
struct FakeBoard : BoardLink {
    PortResult asked = PortResult::done;
    BoardAnswer answer;
    int fails_at = INT_MAX;
    PortResult failure = PortResult::done;
    int present_for = INT_MAX;

    std::string bytes;
    int writes = 0, looks = 0;

    PortResult ask_version(BoardAnswer& a) override
    {
        a = answer;
        return asked;
    }
    PortResult write(const std::string& b) override
    {
        if (writes++ >= fails_at) return failure;
        bytes += b;
        return PortResult::done;
    }
    bool present() override { return looks++ < present_for; }
};

BoardAnswer answered(const std::string& line)
{
    BoardAnswer a;
    a.answered = true;
    a.line = line;
    a.line_bytes = line.size();
    a.received = line.size() + 1;
    return a;
}

// What a sink was handed, frame by frame.
struct Handed {
    double captured, now;
    bool seen;
    std::optional<WholePose> sent;
    std::string status;
};

class KeptFrames : public FrameSink {
public:
    // With close_at, the user closes at that frame (from 1), as at a window.
    explicit KeptFrames(int close_at = 0) : close_at_(close_at) {}

    bool take(const FrameReport& r) override
    {
        frames.push_back({r.captured, r.now, r.seen.offset.has_value(),
                          r.sent ? std::optional<WholePose>(r.sent->angles) : std::nullopt,
                          r.status.text()});
        return static_cast<int>(frames.size()) != close_at_;
    }

    std::vector<Handed> frames;

private:
    int close_at_;
};

struct Ran {
    int status;
    std::string out, err;
};

bool never() { return false; }

// The loop to its end, what it printed with it.
Ran follow(SteppedCamera& camera, BoardLink* board, std::vector<FrameSink*> sinks,
           CloseRequest close = never, FollowSettings settings = {})
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status =
        FollowLoop(settings, std::nullopt, AdaptiveBand(kBuiltInBand, true),
                   {camera, board, std::move(close), std::move(sinks), kCamera, kBoard})
            .run();
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

std::string message(int pan, int tilt)
{
    return std::to_string(pan) + "\n" + std::to_string(tilt) + "\n";
}

struct Greeting {
    const char* name;
    PortResult asked;
    std::optional<std::string> answer;  // none: nothing came back
    std::optional<int> status;          // none: the run goes on
    std::string out, err;               // "@" for the port
};
void PrintTo(const Greeting& g, std::ostream* os) { *os << g.name; }

std::string named(std::string text)
{
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, kBoard);
    return text;
}

class FollowHandshake : public testing::TestWithParam<Greeting> {};

// What the board says to "?" ends the run or lets it go on; one that goes
// on sends the start pose first, whatever the board said.
TEST_P(FollowHandshake, EndsTheRunOrGoesOnFromTheStartPose)
{
    const Greeting& g = GetParam();
    FakeBoard board;
    board.asked = g.asked;
    if (g.answer) board.answer = answered(*g.answer);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<int> end = shake_hands(board, kBoard);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), named(g.err));
    EXPECT_EQ(out, named(g.out));
    EXPECT_EQ(end, g.status);
    if (end) return;
    SteppedCamera camera(3, always(Shown::centre));
    EXPECT_EQ(follow(camera, &board, {}).status, 0);
    EXPECT_EQ(board.bytes, message(START_PAN, START_TILT));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FollowHandshake,
    testing::Values(
        Greeting{"ours", PortResult::done, BOARD_FIRMWARE_NAME " " BOARD_FIRMWARE_VERSION,
                 std::nullopt,
                 "board: @ answers \"" BOARD_FIRMWARE_NAME " " BOARD_FIRMWARE_VERSION "\"\n", ""},
        Greeting{"silent", PortResult::done, std::nullopt, std::nullopt,
                 "board: no answer from @ to \"?\" within 2.5 s; sending anyway\n", ""},
        Greeting{"another_version", PortResult::done, BOARD_FIRMWARE_NAME " 999", 1, "",
                 "orvisto-follow: the board runs " BOARD_FIRMWARE_NAME
                 " version 999, and this Orvisto is built for version " BOARD_FIRMWARE_VERSION
                 ": flash the board with orvisto flash-board @; nothing sent to it\n"},
        Greeting{"a_stranger", PortResult::done, "hello", 1, "",
                 "orvisto-follow: @ answers \"hello\", which is not Orvisto's firmware: flash it "
                 "with orvisto flash-board @; nothing sent to it\n"},
        Greeting{"interrupted", PortResult::interrupted, std::nullopt, 0, "", ""},
        Greeting{"stalled", PortResult::stalled, std::nullopt, 1, "",
                 "orvisto-follow: the board at @ stopped taking bytes\n"},
        Greeting{"gone", PortResult::gone, std::nullopt, 1, "",
                 "orvisto-follow: the board at @ is gone\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoardEnd {
    const char* name;
    Shown shown;
    int fails_at;
    PortResult failure;
    int present_for;
    int status;
    const char* err;  // "@" for the port
    int handed;       // frames the sinks got
};
void PrintTo(const BoardEnd& b, std::ostream* os) { *os << b.name; }

class FollowLoopBoard : public testing::TestWithParam<BoardEnd> {};

// A board that stops taking bytes or goes away ends the run with status 1
// and one line, at the frame it failed on; a close request during a write
// ends it as asked.
TEST_P(FollowLoopBoard, EndsTheRunAtTheFrameItFailedOn)
{
    const BoardEnd& c = GetParam();
    FakeBoard board;
    board.fails_at = c.fails_at;
    board.failure = c.failure;
    board.present_for = c.present_for;
    SteppedCamera camera(60, always(c.shown));
    KeptFrames kept;
    const Ran r = follow(camera, &board, {&kept});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, named(c.err));
    EXPECT_EQ(static_cast<int>(kept.frames.size()), c.handed);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FollowLoopBoard,
    testing::Values(BoardEnd{"taking", Shown::right, INT_MAX, PortResult::done, INT_MAX, 0, "", 60},
                    BoardEnd{"stalled", Shown::right, 0, PortResult::stalled, INT_MAX, 1,
                             "orvisto-follow: the board at @ stopped taking bytes\n", 0},
                    BoardEnd{"gone_in_a_write", Shown::right, 0, PortResult::gone, INT_MAX, 1,
                             "orvisto-follow: the board at @ is gone\n", 0},
                    BoardEnd{"unplugged_at_rest", Shown::centre, INT_MAX, PortResult::done, 30, 1,
                             "orvisto-follow: the board at @ is gone\n", 30},
                    BoardEnd{"close_request_in_a_write", Shown::right, 0, PortResult::interrupted,
                             INT_MAX, 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A close request, or a sink's close, ends the run with status 0 at once:
// no frame read after it.
TEST(FollowLoop, ACloseEndsItWithStatus0AndReadsNoMore)
{
    for (const bool by_sink : {false, true}) {
        SteppedCamera camera(60, always(Shown::right));
        KeptFrames kept(by_sink ? 10 : 0);
        const Ran r =
            follow(camera, nullptr, {&kept}, [&] { return !by_sink && kept.frames.size() == 10; });
        EXPECT_EQ(r.status, 0) << by_sink;
        EXPECT_EQ(r.err, "") << by_sink;
        EXPECT_EQ(kept.frames.size(), 10u) << by_sink;
        EXPECT_EQ(camera.grabbed(), 10) << by_sink;
    }
}

// The frames' end is the run's, as asked; a camera that went is said.
TEST(FollowLoop, ACameraGoneIsStatus1InOneLineTheFramesEndStatus0)
{
    for (const bool gone : {false, true}) {
        SteppedCamera camera(20, always(Shown::right), gone);
        KeptFrames kept;
        const Ran r = follow(camera, nullptr, {&kept});
        EXPECT_EQ(r.status, gone ? 1 : 0);
        EXPECT_EQ(r.err,
                  gone ? std::string("orvisto-follow: the camera ") + kCamera + " is gone\n" : "");
        EXPECT_EQ(kept.frames.size(), 20u);
    }
}

// Without a window: a line a second on the frames' clock, counting the
// frames and messages of the second before it. The centred target is sent
// once, as the start pose.
TEST(FollowLoop, TheStatusLineCountsTheLastSecondsFramesAndMessages)
{
    for (const bool with_board : {true, false}) {
        SteppedCamera camera(60, always(Shown::centre));
        FakeBoard board;
        StatusPrint print;
        const Ran r = follow(camera, with_board ? &board : nullptr, {&print});
        EXPECT_EQ(r.status, 0);
        // The first a second in, at the 28th frame, then a second later.
        EXPECT_EQ(r.out, std::string("28 fps, frame age 100 ms, target seen, ")
                             + (with_board ? "1" : "0")
                             + " messages/s\n"
                               "30 fps, frame age 100 ms, target seen, 0 messages/s\n");
    }
}

// The target gone for two seconds with --lost home and a hold of one: lost
// in the status from its first frame without it, nothing sent through the
// hold, then the mount turned home; seen again, it is followed again.
TEST(FollowLoop, LostItHoldsThenGoesHomeFoundItFollows)
{
    const auto script = [](int k) { return k >= 30 && k < 90 ? Shown::none : Shown::right; };
    SteppedCamera camera(120, script);
    FakeBoard board;
    KeptFrames kept;
    FollowSettings settings;
    settings.lost = LostMode::home;
    settings.hold = 1;
    ASSERT_EQ(follow(camera, &board, {&kept}, never, settings).status, 0);
    ASSERT_EQ(kept.frames.size(), 120u);
    std::optional<int> first_home, last_home, followed_again;
    for (int k = 0; k < 120; ++k) {
        const Handed& f = kept.frames[static_cast<std::size_t>(k)];
        const bool shown = script(k) == Shown::right;
        EXPECT_EQ(f.seen, shown) << k;
        EXPECT_NE(f.status.find(shown ? "target seen" : "target lost"), std::string::npos)
            << k << f.status;
        if (!f.sent) continue;
        if (!shown && !first_home) first_home = k;
        if (!shown) last_home = k;
        if (k >= 90 && !followed_again) followed_again = k;
    }
    // Frame 30 is the first without it; the hold ends a second later.
    ASSERT_TRUE(first_home);
    EXPECT_EQ(*first_home, 60);
    const WholePose home = *kept.frames[static_cast<std::size_t>(*last_home)].sent;
    EXPECT_EQ(home, (WholePose{REST_PAN, REST_TILT}));
    ASSERT_TRUE(followed_again);
    EXPECT_LT(*followed_again, 95);
    EXPECT_NE(*kept.frames[static_cast<std::size_t>(*followed_again)].sent, home);
}

// The trace's rows on the frames' clock: a row a frame, its capture time
// from the loop's start, and the messages as the board got them.
TEST(FollowLoop, TraceRowsAreTheFramesAndTheMessagesTheBoardGot)
{
    support::RunDir dir(false);
    const std::string path = dir.file("trace.csv");
    const auto script = [](int k) { return k < 5 ? Shown::right : Shown::none; };
    SteppedCamera camera(7, script);
    FakeBoard board;
    {
        TraceFile trace;
        ASSERT_TRUE(trace.open(path));
        TraceSink sink(trace);
        ASSERT_EQ(follow(camera, &board, {&sink}).status, 0);
    }
    std::istringstream rows(support::read_file(path));
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row, "capture_s,dx_px,dy_px,seen,pan_at_capture,tilt_at_capture,sent_pan,sent_tilt");
    const char* captures[] = {"0.0000", "0.0333", "0.0667", "0.1000", "0.1333", "0.1667", "0.2000"};
    std::string sent;
    int k = 0;
    for (; std::getline(rows, row); ++k) {
        ASSERT_LT(k, 7) << row;
        EXPECT_EQ(row.substr(0, row.find(',')), captures[k]) << row;
        EXPECT_NE(row.find(script(k) == Shown::right ? ",0.000,1," : ",,,0,"), std::string::npos)
            << row;
        int pan = 0, tilt = 0;
        if (std::sscanf(row.c_str() + row.rfind(',', row.rfind(',') - 1) + 1, "%d,%d", &pan, &tilt)
            == 2)
            sent += message(pan, tilt);
    }
    EXPECT_EQ(k, 7);
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent, board.bytes);
    EXPECT_EQ(sent.rfind(message(START_PAN, START_TILT), 0), std::string::npos)
        << "the target right of centre: pan turned at once";
}

}  // namespace
