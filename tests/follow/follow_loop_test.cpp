// orvisto-follow's program logic in-process: its handshake and its loop on a
// camera whose clock the test steps, a board that answers and takes bytes as
// each case has it, and sinks that keep what they were handed. 30 frames a
// second, each handed over 100 ms after its capture; nothing sleeps.
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Board/board_version.h"
#include "Board/servo_motion.h"
#include "Board/servos.h"
#include "Follow/bearing.h"
#include "Follow/board_report.h"
#include "Follow/command_source.h"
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

// Where a point that the start pose shows at a pixel shows in this frame.
using View = std::function<cv::Point(cv::Point)>;
// What frame k shows, drawn on the grey background as the mount sees it.
using Painter = std::function<void(int, cv::Mat&, const View&)>;
const cv::Scalar kGrey(60, 60, 60), kYellow(0, 255, 255);

void disc(cv::Mat& frame, cv::Point centre, int radius)
{
    cv::circle(frame, centre, radius, kYellow, cv::FILLED);
}

// A camera on the mount: with a board, the frames show the world as the
// servos, turned as the board was told, see it at each capture; without
// one, the mount stands still.
class SteppedCamera : public FrameSource {
public:
    // `frames` frames, then none: the recording's end, or with `gone` an
    // unplugged camera.
    SteppedCamera(int frames, Script script, bool gone = false)
        : SteppedCamera(frames, painted(std::move(script)), gone)
    {
    }
    SteppedCamera(int frames, Painter paint, bool gone = false)
        : frames_(frames), paint_(std::move(paint)), gone_(gone)
    {
    }

    void mount_on(const FakeBoard* board) { mount_ = board; }
    // Each frame takes this long to locate: the clock runs on by it between
    // the first look at it after a frame came and any later one.
    void locate_in(std::chrono::microseconds d) { locating_ = d; }

    bool grab() override
    {
        if (next_ == frames_) return false;
        note_messages();
        captured_ = start_ + next_ * kStep;
        now_ = captured_ + kLatency;
        located_ = false;
        shown_ = next_++;
        return true;
    }
    bool retrieve(cv::Mat& frame) override
    {
        frame = cv::Mat(480, 640, CV_8UC3, kGrey);
        const Pose at = pose_at(seconds(captured_));
        const Pose start{START_PAN, START_TILT};
        const Wiring w = default_wiring(640);
        const View view = [&](cv::Point px) {
            const PixelOffset o = offset_in_frame(at, bearing(start, px.x - 320, px.y - 240, w), w);
            return cv::Point(cvRound(o.dx + 320), cvRound(o.dy + 240));
        };
        paint_(shown_, frame, view);
        return true;
    }
    Clock::time_point captured_at() const override { return captured_; }
    Clock::time_point now() const override
    {
        const bool located = located_;
        located_ = true;
        return located ? now_ + locating_ : now_;
    }
    bool gone() const override { return gone_ && next_ == frames_; }

    int grabbed() const { return next_; }

    Pose pose_at(double t) const
    {
        Pose p{START_PAN, START_TILT};
        for (std::size_t i = 0; i < told_.size() && told_[i].acts < t; ++i) {
            const double until = i + 1 < told_.size() ? std::min(t, told_[i + 1].acts) : t;
            p.pan = slewed(p.pan, told_[i].pose.pan, kDefaultServoSpeed, until - told_[i].acts);
            p.tilt = slewed(p.tilt, told_[i].pose.tilt, kDefaultServoSpeed, until - told_[i].acts);
        }
        return p;
    }

private:
    static Painter painted(Script script)
    {
        return [script = std::move(script)](int k, cv::Mat& frame, const View& view) {
            const Shown shown = script(k);
            if (shown != Shown::none)
                disc(frame, view({shown == Shown::right ? 480 : 320, 240}), 30);
        };
    }

    double seconds(Clock::time_point t) const
    {
        return std::chrono::duration<double>(t - start_).count();
    }

    // The lines the board took while the last frame was handled, written
    // once it was located: its servos turn toward them once they are in and
    // the next pulse comes.
    void note_messages()
    {
        if (!mount_) return;
        int pan = 0, tilt = 0, used = 0;
        while (std::sscanf(mount_->bytes.c_str() + read_, "%d\n%d\n%n", &pan, &tilt, &used) == 2
               && used > 0) {
            read_ += static_cast<std::size_t>(used);
            told_.push_back(
                {seconds(now_ + locating_) + used / 960.0 + 0.02, Pose{double(pan), double(tilt)}});
        }
    }

    struct Told {
        double acts;  // seconds from the first frame
        Pose pose;
    };

    int frames_;
    Painter paint_;
    bool gone_;
    const FakeBoard* mount_ = nullptr;
    std::size_t read_ = 0;
    std::vector<Told> told_;
    int next_ = 0;
    int shown_ = 0;
    Clock::time_point start_{std::chrono::hours(1)};
    Clock::time_point now_ = start_, captured_ = start_;
    std::chrono::microseconds locating_{0};
    mutable bool located_ = false;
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
    std::optional<Follower::Seen> offset;
    std::optional<CentiPose> sent;
    std::string status;
    FollowState state;
    Pose at_capture;
};

class KeptFrames : public FrameSink {
public:
    // With close_at, the user closes at that frame (from 1), as at a window.
    explicit KeptFrames(int close_at = 0) : close_at_(close_at) {}

    bool take(const FrameReport& r) override
    {
        frames.push_back({r.captured, r.now, r.seen.offset.has_value(), r.seen.offset,
                          r.sent ? std::optional<CentiPose>(r.sent->angles) : std::nullopt,
                          r.status.text(), r.state, r.at_capture});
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
Ran follow(SteppedCamera& camera, FakeBoard* board, std::vector<FrameSink*> sinks,
           CloseRequest close = never, FollowSettings settings = {}, PickRequest pick = {},
           CommandSource* commands = nullptr)
{
    camera.mount_on(board);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LoopParts parts{camera,  board,  std::move(close), std::move(sinks),
                    kCamera, kBoard, std::move(pick)};
    parts.commands = commands;
    const int status =
        FollowLoop(settings, std::nullopt, AdaptiveBand(kBuiltInBand, true), std::move(parts))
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
    bool fractions = false;             // a run that goes on sends them
};
void PrintTo(const Greeting& g, std::ostream* os) { *os << g.name; }

std::string named(std::string text)
{
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, kBoard);
    return text;
}

class FollowHandshake : public testing::TestWithParam<Greeting> {};

// Each line of `bytes` an angle the board takes: whole, or with one or two
// decimals on a twentieth of a degree. How many had a fraction.
int fraction_lines(const std::string& bytes)
{
    std::istringstream lines(bytes);
    int fractions = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t point = line.find('.');
        EXPECT_EQ(line.find_first_not_of("0123456789."), std::string::npos) << line;
        if (point == std::string::npos) continue;
        ++fractions;
        const std::string decimals = line.substr(point + 1);
        EXPECT_TRUE(decimals.size() == 1 || (decimals.size() == 2 && decimals[1] == '5')) << line;
    }
    return fractions;
}

// What the board says to "?" ends the run or lets it go on; one that goes
// on sends the start pose first, whatever the board said, and then angles
// to the twentieth of a degree to a board whose answer says it takes them,
// whole degrees to any other.
TEST_P(FollowHandshake, EndsTheRunOrGoesOnFromTheStartPose)
{
    const Greeting& g = GetParam();
    FakeBoard board;
    board.asked = g.asked;
    if (g.answer) board.answer = answered(*g.answer);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AngleStep step = AngleStep::twentieth;
    const std::optional<int> end = shake_hands(board, kBoard, step);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), named(g.err));
    EXPECT_EQ(out, named(g.out));
    EXPECT_EQ(end, g.status);
    if (end) return;
    FollowSettings settings;
    settings.board_step = step;
    SteppedCamera camera(3, always(Shown::centre));
    EXPECT_EQ(follow(camera, &board, {}, never, settings).status, 0);
    EXPECT_EQ(board.bytes, message(START_PAN, START_TILT));

    board.bytes.clear();
    SteppedCamera right(30, always(Shown::right));
    EXPECT_EQ(follow(right, &board, {}, never, settings).status, 0);
    const int fractions = fraction_lines(board.bytes);
    EXPECT_EQ(fractions > 0, g.fractions) << board.bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FollowHandshake,
    testing::Values(
        Greeting{
            "ours", PortResult::done, BOARD_FIRMWARE_NAME " " BOARD_FIRMWARE_VERSION, std::nullopt,
            "board: @ answers \"" BOARD_FIRMWARE_NAME " " BOARD_FIRMWARE_VERSION "\"\n", "", true},
        Greeting{"older", PortResult::done, BOARD_FIRMWARE_NAME " 3", std::nullopt,
                 "board: the board runs " BOARD_FIRMWARE_NAME
                 " version 3, older than this Orvisto's " BOARD_FIRMWARE_VERSION
                 ": it takes whole degrees only; orvisto flash-board @ brings it up to date\n",
                 ""},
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
    const CentiPose home = *kept.frames[static_cast<std::size_t>(*last_home)].sent;
    EXPECT_EQ(home, (CentiPose{REST_PAN * 100, REST_TILT * 100}));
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

// A frame that takes 30 ms to locate: its message leaves then, not when the
// frame came, and the servos' pose the follower reckons at each capture is
// the one they had, never a turn they had not yet begun.
TEST(FollowLoop, AMessageIsTimedFromItsWriteOnceTheFrameIsLocated)
{
    SteppedCamera camera(15, always(Shown::right));
    camera.locate_in(std::chrono::milliseconds(30));
    FakeBoard board;
    KeptFrames kept;
    ASSERT_EQ(follow(camera, &board, {&kept}).status, 0);
    int turned = 0;
    for (const Handed& f : kept.frames) {
        const bool real_turned = camera.pose_at(f.captured).pan != START_PAN;
        if (!real_turned) {
            EXPECT_EQ(f.at_capture.pan, START_PAN) << "captured at " << f.captured << " s";
        }
        turned += real_turned;
    }
    EXPECT_GT(turned, 0) << "the mount turned toward the target";
}

// The target among look-alikes of its colour. The mount is not driven (no
// board), so the regions stay where the frames draw them.

// The offsets the sinks were handed, one a frame.
std::vector<std::optional<Follower::Seen>> offsets_of(const KeptFrames& kept)
{
    std::vector<std::optional<Follower::Seen>> o;
    for (const Handed& f : kept.frames) o.push_back(f.offset);
    return o;
}

void expect_at(const std::optional<Follower::Seen>& seen, cv::Point at, int k)
{
    ASSERT_TRUE(seen) << "frame " << k;
    EXPECT_NEAR(seen->dx, at.x - 320, 0.5) << "frame " << k;
    EXPECT_NEAR(seen->dy, at.y - 240, 0.5) << "frame " << k;
}

const cv::Point kTarget(400, 240), kOther(120, 100);

// The start takes the region nearest the centre for its size; the other
// jumps beside it, larger, where the start's score would now prefer it:
// the target stays the one followed, never a point between the two.
TEST(FollowTarget, KeptThroughAJumpOfTheOther)
{
    SteppedCamera camera(60, [](int k, cv::Mat& frame, const View&) {
        disc(frame, kTarget, 30);
        if (k < 30)
            disc(frame, kOther, 30);
        else
            disc(frame, {260, 300}, 40);
    });
    KeptFrames kept;
    ASSERT_EQ(follow(camera, nullptr, {&kept}).status, 0);
    const auto offsets = offsets_of(kept);
    ASSERT_EQ(offsets.size(), 60u);
    for (int k = 0; k < 60; ++k) expect_at(offsets[static_cast<std::size_t>(k)], kTarget, k);
}

// A click on a region picks it from the next frame on; a click beside
// every region changes nothing.
TEST(FollowTarget, AClickOnARegionPicksIt)
{
    for (const bool on_it : {true, false}) {
        SteppedCamera camera(40, [](int, cv::Mat& frame, const View&) {
            disc(frame, kTarget, 30);
            disc(frame, kOther, 30);
        });
        KeptFrames kept;
        const cv::Point2d click =
            on_it ? cv::Point2d(kOther.x + 20, kOther.y - 10) : cv::Point2d(600, 450);
        const PickRequest pick = [&]() -> std::optional<cv::Point2d> {
            if (kept.frames.size() == 20) return click;
            return std::nullopt;
        };
        ASSERT_EQ(follow(camera, nullptr, {&kept}, never, {}, pick).status, 0);
        const auto offsets = offsets_of(kept);
        ASSERT_EQ(offsets.size(), 40u);
        for (int k = 0; k < 40; ++k)
            expect_at(offsets[static_cast<std::size_t>(k)], k >= 20 && on_it ? kOther : kTarget, k);
    }
}

// A region of the target's colour: an ellipse of these half axes.
struct Region {
    cv::Point at;
    cv::Size axes;
};

Region disc_of(cv::Point at, int radius) { return {at, {radius, radius}}; }

struct Intruder {
    const char* name;
    std::vector<Region> regions;
    cv::Point found;  // where the target is once the hold is over
};
void PrintTo(const Intruder& i, std::ostream* os) { *os << i.name; }

// The target, a disc of radius 30 at kTarget, for 30 frames; then gone, and
// at once the intruder's regions in view, 70 frames in all.
std::vector<std::optional<Follower::Seen>> offsets_as_the_target_leaves(const Intruder& in)
{
    SteppedCamera camera(70, [&](int k, cv::Mat& frame, const View&) {
        if (k < 30) {
            disc(frame, kTarget, 30);
            return;
        }
        for (const Region& r : in.regions)
            cv::ellipse(frame, r.at, r.axes, 0, 0, 360, kYellow, cv::FILLED);
    });
    KeptFrames kept;
    FollowSettings settings;
    settings.hold = 1;
    EXPECT_EQ(follow(camera, nullptr, {&kept}, never, settings).status, 0);
    return offsets_of(kept);
}

class FollowTargetJump : public testing::TestWithParam<Intruder> {};

// The target gone from its gate, and the one region of its size and shape
// in view elsewhere: that is the target, jumped, at a new place at once.
TEST_P(FollowTargetJump, TakesTheOneRegionLikeItAtOnce)
{
    const Intruder& in = GetParam();
    const auto offsets = offsets_as_the_target_leaves(in);
    ASSERT_EQ(offsets.size(), 70u);
    for (int k = 0; k < 70; ++k) {
        const auto& seen = offsets[static_cast<std::size_t>(k)];
        expect_at(seen, k < 30 ? kTarget : in.found, k);
        if (seen && k >= 30) {
            EXPECT_EQ(seen->fresh, k == 30) << "frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intruders, FollowTargetJump,
    testing::Values(Intruder{"far", {disc_of({150, 350}, 30)}, {150, 350}},
                    Intruder{"near_but_far", {disc_of({460, 260}, 30)}, {460, 260}}),
    [](const auto& info) { return std::string(info.param.name); });

class FollowTargetGate : public testing::TestWithParam<Intruder> {};

// The target gone, and at once other regions in view: at its place but of
// another size, of its size but streaked, or two of its size that leave no
// telling which is the target. They are refused, the target lost through
// the hold; then it is found anew.
TEST_P(FollowTargetGate, RefusesRegionsUnlikeItOrAlikeThroughTheHold)
{
    const Intruder& in = GetParam();
    const auto offsets = offsets_as_the_target_leaves(in);
    ASSERT_EQ(offsets.size(), 70u);
    for (int k = 0; k < 70; ++k) {
        const auto& seen = offsets[static_cast<std::size_t>(k)];
        if (k < 30)
            expect_at(seen, kTarget, k);
        else if (k < 60)  // the hold: a second from frame 30
            EXPECT_FALSE(seen) << "frame " << k;
        else
            expect_at(seen, in.found, k);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intruders, FollowTargetGate,
    testing::Values(
        Intruder{"four_times_larger", {disc_of(kTarget, 60)}, kTarget},
        Intruder{"a_sixth_as_large", {disc_of(kTarget, 12)}, kTarget},
        Intruder{"third_as_large", {disc_of({460, 260}, 17)}, {460, 260}},
        Intruder{"streaked", {{{460, 260}, {52, 17}}}, {460, 260}},
        Intruder{"two_alike", {disc_of({460, 260}, 30), disc_of({150, 350}, 30)}, {460, 260}}),
    [](const auto& info) { return std::string(info.param.name); });
// Command lines handed to the loop at the frames they are due (from 0),
// and the loop's answers: "ok" or the error.
class ScriptedCommands : public CommandSource {
public:
    explicit ScriptedCommands(std::map<int, std::string> lines) : lines_(std::move(lines)) {}

    void poll(CommandTaker& taker) override
    {
        const auto line = lines_.find(frame_++);
        if (line == lines_.end()) return;
        const auto parsed = parse_command(line->second);
        ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << line->second;
        const std::optional<std::string> error = taker.obey(std::get<Command>(parsed));
        answers[line->first] = error.value_or("ok");
    }

    std::map<int, std::string> answers;

private:
    std::map<int, std::string> lines_;
    int frame_ = 0;
};

// The target right of centre, 90 frames. Paused from frame 1, before the
// mount could turn toward it, to 40: nothing goes to the board, and the law
// takes over again at the resume, the target still where it was.
TEST(FollowLoopCommands, PausedSendsNothingUntilResumed)
{
    SteppedCamera camera(90, always(Shown::right));
    FakeBoard board;
    KeptFrames kept;
    ScriptedCommands commands({{1, "pause"}, {40, "resume"}});
    ASSERT_EQ(follow(camera, &board, {&kept}, never, {}, {}, &commands).status, 0);
    EXPECT_EQ(commands.answers, (std::map<int, std::string>{{1, "ok"}, {40, "ok"}}));
    for (int k = 1; k < 40; ++k) {
        EXPECT_FALSE(kept.frames[std::size_t(k)].sent) << k;
        EXPECT_EQ(kept.frames[std::size_t(k)].state, FollowState::paused) << k;
    }
    EXPECT_EQ(kept.frames[40].state, FollowState::tracking);
    EXPECT_TRUE(kept.frames[40].sent) << "the law's newest angles at once";
}

// look and home take the mount there, no faster than the servos turn, and
// hold it whatever the target does until resume; the law then steers from
// there.
TEST(FollowLoopCommands, LookAndHomeHoldTheMountThereUntilResumed)
{
    for (const auto& [line, pose] :
         {std::pair<std::string, CentiPose>{"look 40 120", {4000, 12000}},
          {"home", {START_PAN * 100, START_TILT * 100}}}) {
        SteppedCamera camera(150, always(Shown::right));
        FakeBoard board;
        KeptFrames kept;
        ScriptedCommands commands({{30, line}, {120, "resume"}});
        ASSERT_EQ(follow(camera, &board, {&kept}, never, {}, {}, &commands).status, 0);
        std::optional<CentiPose> last;  // hundredths of a degree
        double biggest_step = 0;
        for (int k = 30; k < 120; ++k) {
            const Handed& f = kept.frames[std::size_t(k)];
            EXPECT_EQ(f.state, FollowState::manual) << line << k;
            if (!f.sent) continue;
            if (last)
                biggest_step =
                    std::max(biggest_step, double(std::abs(f.sent->pan - last->pan)
                                                  + std::abs(f.sent->tilt - last->tilt)));
            last = f.sent;
        }
        ASSERT_TRUE(last) << line;
        EXPECT_EQ(*last, pose) << line;
        // 500 degrees a second over the slew limit's tenth of a second, each axis.
        EXPECT_LE(biggest_step, (2 * 50 + 2) * 100) << line;
        // The law's again: home still sees the target, and tracks it; look
        // turned the camera away from it, and the law has lost it.
        EXPECT_EQ(kept.frames[120].state,
                  line == "home" ? FollowState::tracking : FollowState::lost)
            << line;
    }
}

// pick: the target's pixel picks it; a pixel away from it is refused.
TEST(FollowLoopCommands, PickTakesThePixelOfTheTargetOnly)
{
    SteppedCamera camera(10, always(Shown::right));
    KeptFrames kept;
    ScriptedCommands commands({{2, "pick 480 240"}, {4, "pick 509 240"}, {6, "pick 100 100"}});
    ASSERT_EQ(follow(camera, nullptr, {&kept}, never, {}, {}, &commands).status, 0);
    EXPECT_EQ(commands.answers,
              (std::map<int, std::string>{{2, "ok"}, {4, "ok"}, {6, "no target at 100 100"}}));
}

}  // namespace
