// orvisto-follow as the user runs it: on emulated webcams, with a board on
// a real pseudo-terminal or the board's firmware on its simulated chip.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Board/board_version.h"
#include "Board/servos.h"
#include "tests/board/pulse_for.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

// The webcam's picture: a yellow target a quarter of the frame right of
// centre, or in the middle.
std::string target_picture(const support::RunDir& dir, bool centred = false)
{
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
    cv::circle(picture, {centred ? 320 : 480, 240}, 30, cv::Scalar(0, 255, 255), cv::FILLED);
    const std::string path = dir.file("target.png");
    cv::imwrite(path, picture);
    return path;
}

// orvisto-follow headless on a desktop's one webcam showing the target;
// webcam: more of the emulation's options.
std::unique_ptr<support::Process> follow(const support::RunDir& dir, std::vector<std::string> args,
                                         bool centred = false,
                                         const std::vector<std::string>& webcam = {})
{
    std::vector<std::string> argv{support::build_path("orvisto-webcam"), "--layout", "desktop",
                                  "--picture", target_picture(dir, centred)};
    argv.insert(argv.end(), webcam.begin(), webcam.end());
    argv.insert(argv.end(), {"--", support::build_path("orvisto-follow"), "--no-window"});
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<support::Process>(argv, support::ProcessOptions{dir.path(), {}, {}});
}

struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class FollowCommandLine : public testing::TestWithParam<BadLine> {};

TEST_P(FollowCommandLine, AWrongLineIsStatus2NamingTheOption)
{
    std::vector<std::string> argv{support::build_path("orvisto-follow")};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const support::ProcessResult r = support::run(argv, {}, 20);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(std::string("orvisto-follow: ") + GetParam().says + "\n", 0), 0u)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FollowCommandLine,
    testing::Values(
        BadLine{"unknown", {"--frob"}, "unknown option --frob"},
        BadLine{"missing_value", {"--no-board", "--band"}, "--band needs a value"},
        BadLine{"bad_hold", {"--hold", "soon"}, "--hold takes seconds, not \"soon\""},
        BadLine{"bad_lost", {"--lost", "panic"}, "--lost takes hold, home or sweep, not \"panic\""},
        BadLine{"stray", {"extra"}, "unknown option extra"},
        BadLine{"calibrate_nothing",
                {"--calibrate", "--no-board"},
                "--calibrate turns the servos, and --no-board has none"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the run folder
    const char* file;               // in the run folder
    const char* content;            // written there first, unless null
    const char* says;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class FollowRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(FollowRefuses, WithOneLineNamingTheFileAndStatus1)
{
    support::RunDir dir(false);
    const Refusal& c = GetParam();
    if (c.content) std::ofstream(dir.file(c.file)) << c.content;
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "@" ? dir.file(c.file) : a);
    const support::ProcessResult r = follow(dir, args)->wait(30);
    EXPECT_EQ(r.status, 1);
    const std::string expected = std::string("orvisto-follow: ") + c.says;
    const std::string named = expected.find('@') == std::string::npos
                                  ? expected
                                  : expected.substr(0, expected.find('@')) + dir.file(c.file)
                                        + expected.substr(expected.find('@') + 1);
    EXPECT_EQ(r.err, named) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowRefuses,
    testing::Values(Refusal{"bad_band",
                            {"--no-board", "--band", "@"},
                            "b.band",
                            "yellow\n",
                            "bad band file @: not one line of six whole numbers, LowH HighH LowS "
                            "HighS LowV HighV\n"},
                    Refusal{"missing_band",
                            {"--no-board", "--band", "@"},
                            "none.band",
                            nullptr,
                            "bad band file @: No such file or directory\n"},
                    Refusal{"bad_calibration",
                            {"--no-board", "--calibration", "@"},
                            "f.conf",
                            "swapped maybe\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n",
                            "bad calibration file @: swapped is \"maybe\", not yes or no\n"},
                    Refusal{"missing_calibration",
                            {"--no-board", "--calibration", "@"},
                            "none.conf",
                            nullptr,
                            "bad calibration file @: No such file or directory\n"},
                    Refusal{"missing_port",
                            {"--board", "@"},
                            "no-tty",
                            nullptr,
                            "cannot open the board's port @: No such file or directory\n"},
                    Refusal{"missing_camera",
                            {"--no-board", "--camera", "/dev/video7"},
                            "",
                            nullptr,
                            "cannot open the camera /dev/video7\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FollowSignals, SigintAndSigtermEndItWithStatus0)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        support::RunDir dir(false);
        const auto f = follow(dir, {"--no-board"});
        // A status line a second, once it runs.
        ASSERT_TRUE(support::eventually(
            [&] { return f->out().find("fps, frame age") != std::string::npos; }, 30))
            << f->err();
        EXPECT_EQ(f->out().rfind("camera: /dev/video0 (", 0), 0u) << f->out();
        kill(f->pid(), signal);
        const support::ProcessResult r = f->wait(20);
        EXPECT_EQ(r.status, 0) << strsignal(signal) << r.err;
    }
}

// The webcam pulled out mid-run, as uvcvideo drops it: no end of a
// recording, but a camera that failed.
TEST(FollowCamera, AnUnpluggedCameraEndsTheRunInOneLineWithStatus1)
{
    support::RunDir dir(false);
    const support::ProcessResult r =
        follow(dir, {"--no-board"}, false, {"--unplug-after", "30"})->wait(30);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("camera: /dev/video0 (", 0), 0u) << r.out;
    EXPECT_EQ(r.err,
              "orvisto-follow: the camera /dev/video0 (USB 2.0 Camera: USB 2.0 Camera) is gone\n");
}

// The window: the frame with the ring and the cross as the tracker draws
// them, and the status line under it; its close button ends the run.
TEST(FollowWindow, ShowsTheAnnotatedFrameAndTheStatusLine)
{
    support::XvfbDisplay display;
    support::RunDir dir(false);
    support::Process f({support::build_path("orvisto-webcam"), "--layout", "desktop", "--picture",
                        target_picture(dir), "--", support::build_path("orvisto-follow"),
                        "--no-board"},
                       display.options(dir.path()));
    const unsigned long window = display.wait_for_window("orvisto-follow", 60);
    ASSERT_NE(window, 0u) << f.err();
    const auto colour_near = [](const cv::Mat& shot, cv::Rect area, cv::Vec3b bgr) {
        area &= cv::Rect(0, 0, shot.cols, shot.rows);
        for (int y = area.y; y < area.br().y; ++y)
            for (int x = area.x; x < area.br().x; ++x)
                if (cv::norm(shot.at<cv::Vec3b>(y, x), bgr, cv::NORM_INF) < 40) return true;
        return false;
    };
    cv::Mat shot;
    EXPECT_TRUE(support::eventually(
        [&] {
            shot = display.screenshot(window);
            return shot.rows >= 480 + 20
                   && colour_near(shot, {470, 230, 20, 20}, {255, 0, 0})  // the cross on the target
                   && colour_near(shot, {320 - 4, 240 - 72 - 4, 8, 8}, {0, 255, 0})  // the ring
                   && colour_near(shot, {0, 482, shot.cols, shot.rows - 482},
                                  {255, 255, 255});  // the status
        },
        30));
    display.request_close(window);
    const support::ProcessResult r = f.wait(20);
    EXPECT_EQ(r.status, 0) << r.err;
}

// A board that never answers: after "?", 2.5 s of silence, one line saying
// so, then messages. The target stands right of centre, so pan goes down.
TEST(FollowBoard, WithoutAnAnswerTheFirstMessageWaitsTheWholeWait)
{
    support::RunDir dir(false);
    support::PtyBoard board;
    const auto f = follow(dir, {"--board", board.path(), "--trace", dir.file("trace.csv")});
    EXPECT_EQ(board.read_lines(1, 30), "?\n") << f->err();
    EXPECT_EQ(board.read_for(2.0), "") << "a message before the wait was over";
    const std::string sent = board.read_lines(2, 10);
    int pan = 0, tilt = 0;
    ASSERT_EQ(std::sscanf(sent.c_str(), "%d\n%d\n", &pan, &tilt), 2) << sent;
    EXPECT_LT(pan, START_PAN);
    EXPECT_EQ(tilt, START_TILT);
    EXPECT_NE(f->out().find("board: no answer from " + board.path()
                            + " to \"?\" within 2.5 s; sending anyway\n"),
              std::string::npos)
        << f->out();

    // The board unplugged mid-run: one line, status 1.
    board.unplug();
    const support::ProcessResult r = f->wait(20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-follow: the board at " + board.path() + " is gone\n");
    // A row per frame, the messages among them.
    std::ifstream trace(dir.file("trace.csv"));
    std::string header, row;
    std::getline(trace, header);
    EXPECT_EQ(header,
              "capture_s,dx_px,dy_px,seen,pan_at_capture,tilt_at_capture,sent_pan,sent_tilt");
    int rows = 0, with_message = 0;
    while (std::getline(trace, row)) {
        ++rows;
        if (row.back() != ',') ++with_message;
        double t = 0, dx = 0;
        EXPECT_EQ(std::sscanf(row.c_str(), "%lf,%lf,0,1,", &t, &dx), 2) << row;
        EXPECT_NEAR(dx, 160, 2) << row;  // the target's offset
    }
    EXPECT_GE(rows, 1);
    EXPECT_GE(with_message, 1);
}

// A still picture: however the servos turn, the target stays put. The
// calibration says so and writes nothing; the default file's folder is made
// only for a calibration that succeeded.
TEST(FollowCalibrate, NoMovementSeenWritesNothing)
{
    support::RunDir dir(false);
    support::PtyBoard board;
    auto argv = std::vector<std::string>{"--board", board.path(), "--calibrate"};
    std::vector<std::string> full{support::build_path("orvisto-webcam"),
                                  "--layout",
                                  "desktop",
                                  "--picture",
                                  target_picture(dir),
                                  "--",
                                  support::build_path("orvisto-follow"),
                                  "--no-window"};
    full.insert(full.end(), argv.begin(), argv.end());
    support::Process f(
        full, support::ProcessOptions{dir.path(), {{"XDG_CONFIG_HOME", dir.file("config")}}, {}});
    const support::ProcessResult r = f.wait(60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-follow: calibration failed: no movement seen while turning pan; "
                     "nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("config")));
    // It turned pan each way about the start pose, and came back there.
    const std::string sent = board.read_now();
    EXPECT_EQ(sent.rfind("?\n100\n100\n96\n100\n104\n100\n", 0), 0u) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 8), "100\n100\n") << sent;
}

// Unplugged while the target stands centred and nothing is being sent: the
// follower notices all the same.
TEST(FollowBoard, AnUnpluggedBoardEndsTheRunEvenAtRest)
{
    support::RunDir dir(false);
    support::PtyBoard board;
    const auto f = follow(dir, {"--board", board.path()}, true);
    ASSERT_TRUE(support::eventually(
        [&] { return f->out().find("fps, frame age") != std::string::npos; }, 30))
        << f->err();
    // The query, the start pose once (the board may stand elsewhere after
    // an earlier run) and nothing more.
    EXPECT_EQ(board.read_now(), "?\n100\n100\n");
    board.unplug();
    const support::ProcessResult r = f->wait(20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-follow: the board at " + board.path() + " is gone\n");
}

// The board's own firmware, which resets at the open and has its bootloader
// wait: the follower takes its answer, and the messages after it move the
// servos (none was lost to the bootloader).
TEST(FollowBoard, AfterTheBoardsAnswerItsMessagesMoveTheServos)
{
    support::RunDir dir(false);
    support::Process sim({support::build_path("orvisto-board-sim"), "--link", dir.file("board")});
    ASSERT_TRUE(support::eventually([&] { return sim.out().find('\n') != std::string::npos; }, 20));
    const auto f = follow(dir, {"--board", dir.file("board")});
    EXPECT_TRUE(support::eventually(
        [&] {
            return f->out().find("board: " + dir.file("board")
                                 + " answers \"" BOARD_FIRMWARE_NAME " ")
                   != std::string::npos;
        },
        30))
        << f->out() << f->err();
    const auto pan_moved = [&] {
        std::istringstream lines(sim.out());
        for (std::string line; std::getline(lines, line);) {
            double pan = 0, tilt = 0;
            if (std::sscanf(line.c_str(), "pan %lf us, tilt %lf us", &pan, &tilt) == 2
                && pan < pulse_for(START_PAN) - 5)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(support::eventually(pan_moved, 20)) << sim.out();
    kill(f->pid(), SIGTERM);
    EXPECT_EQ(f->wait(20).status, 0);
    kill(sim.pid(), SIGINT);
}

}  // namespace
