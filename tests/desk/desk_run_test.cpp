// The real programs on orvisto-desk: the unchanged tracker closes its loop
// through the desk's board, servos and mount camera; the tuning tool and the
// doctor see the desk as a user's; the mount camera's frames come as late as
// asked.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Code/app/panel.h"
#include "DevTools/Desk/desk_env.h"
#include "DevTools/Desk/desk_scene_settings.h"
#include "tests/desk/desk_trace.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/support/small_disk.h"

namespace {

using desk_test::read_trace;
using desk_test::Row;
using support::build_path;

// The tracker's ring: 15 % of the frame's height.
constexpr double kRingPx = 480 * 0.15;

std::vector<std::string> on_desk(const std::vector<std::string>& desk_options,
                                 const std::vector<std::string>& command)
{
    std::vector<std::string> argv{build_path("orvisto-desk")};
    argv.insert(argv.end(), desk_options.begin(), desk_options.end());
    argv.push_back("--");
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// The writes of a file that is replaced whole each time, counted as each
// poll finds it new.
class FileWrites {
public:
    explicit FileWrites(std::string path) : path_(std::move(path)) { changed(); }
    int seen()
    {
        if (changed()) ++writes_;
        return writes_;
    }

private:
    bool changed()
    {
        struct stat now {};
        if (stat(path_.c_str(), &now) != 0) return false;
        const bool same = now.st_ino == last_.st_ino && now.st_mtim.tv_sec == last_.st_mtim.tv_sec
                          && now.st_mtim.tv_nsec == last_.st_mtim.tv_nsec;
        last_ = now;
        return !same;
    }

    std::string path_;
    struct stat last_ {};
    int writes_ = 0;
};

struct Wiring {
    const char* name;
    bool udev_rule;
};
void PrintTo(const Wiring& w, std::ostream* os) { *os << w.name; }

class TrackerOnTheDesk : public testing::TestWithParam<Wiring> {
protected:
    support::XvfbDisplay display;
    support::RunDir dir;
};

// Clicked on, the tracker turns the mount until the still target sits in its
// ring, one message a step. Without the udev rule every open of the port
// resets the board, whose bootloader takes the message: the mount stays.
TEST_P(TrackerOnTheDesk, ClickedOnItBringsTheStillTargetIntoTheRing)
{
    const std::string trace = dir.file("trace.csv");
    std::vector<std::string> options{"--target", "still", "--trace", trace};
    if (!GetParam().udev_rule) options.push_back("--without-udev-rule");
    support::Process orvisto(on_desk(options, {build_path("Orvisto")}),
                             display.options(dir.path()));
    const unsigned long window = display.wait_for_window("Orvisto", 60);
    ASSERT_NE(window, 0u) << orvisto.err();
    ASSERT_TRUE(support::eventually([&] { return read_trace(trace).size() > 10; }, 30))
        << orvisto.err();
    const std::vector<Row> before = read_trace(trace);
    // Off centre, down and right, and nothing sent before the click.
    EXPECT_GT(before.back().err_x.value_or(0), kRingPx);
    EXPECT_EQ(before.back().messages, 0);

    const sf::Vector2i button = button_box(PanelButton::tracking, 640).middle();
    display.click(window, button.x, button.y);
    if (GetParam().udev_rule) {
        const auto in_ring = [&] {
            const std::vector<Row> rows = read_trace(trace);
            return !rows.empty() && rows.back().seen
                   && std::hypot(*rows.back().err_x, *rows.back().err_y) < kRingPx;
        };
        EXPECT_TRUE(support::eventually(in_ring, 60)) << orvisto.err();
    } else {
        // The tracker's steps, a message each, counted by its frame file's
        // writes. With the rule the first message moves the mount at once;
        // here each one's open resets the board, whose bootloader waits a
        // second and takes it. Sixteen steps span several of those waits: a
        // message that a reset let through, or a board that left its
        // bootloader between two messages, would show in the trace.
        FileWrites steps(dir.file("Stock SFML/temp.jpg"));
        EXPECT_TRUE(support::eventually([&] { return steps.seen() >= 16; }, 60)) << orvisto.err();
        EXPECT_EQ(read_trace(trace).back().messages, 0);
    }
    ASSERT_TRUE(orvisto.running()) << orvisto.err();
    kill(orvisto.pid(), SIGTERM);
    const support::ProcessResult r = orvisto.wait(30);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::vector<Row> rows = read_trace(trace);
    ASSERT_FALSE(rows.empty());
    long first_message = -1;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // One message a step, and each step takes a frame of its own: the
        // count never runs ahead of the captures.
        EXPECT_LE(rows[i].messages - rows[i - 1].messages, 1) << "at " << rows[i].t;
        if (first_message < 0 && rows[i].messages > 0) first_message = static_cast<long>(i);
    }
    if (GetParam().udev_rule) {
        ASSERT_GE(first_message, 0);
        EXPECT_GT(rows.back().messages, 5);
        EXPECT_LE(rows.back().messages, static_cast<long>(rows.size()) - first_message + 1);
        EXPECT_LT(rows.back().pan, 100);   // turned right, toward the target
        EXPECT_GT(rows.back().tilt, 100);  // and down
    } else {
        for (const Row& row : rows) {
            EXPECT_EQ(row.messages, 0);
            EXPECT_EQ(row.pan, 100);
            EXPECT_EQ(row.tilt, 100);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, TrackerOnTheDesk,
                         testing::Values(Wiring{"with_udev_rule", true},
                                         Wiring{"without_udev_rule", false}),
                         [](const auto& info) { return std::string(info.param.name); });

bool yellow(const cv::Mat& shot, cv::Point at)
{
    const cv::Vec3b px = shot.at<cv::Vec3b>(at);
    return px[0] < 60 && px[1] > 180 && px[2] > 220;
}

// The desk's target, a third of the picture right of its middle once the
// step is made (at once here), where the webcam emulation's own scene has
// none: a little off its centre, clear of the cross drawn on it.
bool shows_the_desks_target(const cv::Mat& shot)
{
    if (shot.cols < 640 || shot.rows < 480) return false;
    const int x = 320 + 640 / 3;
    return yellow(shot, {x + 12, 252}) && yellow(shot, {x - 12, 228})
           && !yellow(shot, {480 + 12, 372});
}

TEST(TuneOnTheDesk, CameraOneShowsTheMountsScene)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    support::Process tune(
        on_desk({"--target", "step", "--at", "0"}, {build_path("orvisto-tune"), "--camera", "1"}),
        display.options(dir.path()));
    const unsigned long camera = display.wait_for_window("Camera", 60);
    ASSERT_NE(camera, 0u) << tune.err();
    cv::Mat shot;
    EXPECT_TRUE(support::eventually(
        [&] { return shows_the_desks_target(shot = display.screenshot(camera)); }, 30))
        << "see " << (cv::imwrite("desk-tune-shot.png", shot), "desk-tune-shot.png");
    display.key(camera, "q");
    EXPECT_EQ(tune.wait(30).status, 0);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DoctorOnTheDesk, TheCameraAndTheBoardAreHealthy)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const support::ProcessResult r =
        support::run(on_desk({}, {build_path("orvisto-doctor")}), display.options(dir.path()), 90);
    bool camera_ok = false, board_ok = false;
    for (const std::string& line : lines_of(r.out)) {
        // The doctor's findings, indented under their check.
        const bool ok = line.rfind("  ok: ", 0) == 0, problem = line.rfind("  problem: ", 0) == 0;
        const bool camera = line.find("/dev/video") != std::string::npos;
        const bool board = line.find("/dev/ttyACM0") != std::string::npos
                           || line.find("orvisto-board") != std::string::npos;
        EXPECT_FALSE(problem && (camera || board)) << line;
        camera_ok |= ok && line.find("/dev/video2") != std::string::npos;
        board_ok |= ok && board;
    }
    EXPECT_TRUE(camera_ok) << r.out;
    EXPECT_TRUE(board_ok) << r.out;
}

// Through OpenCV's V4L2 backend with one buffer, as the tracker reads: each
// frame is handed over its latency after its capture, give or take a frame,
// and stamped with its capture, a capture of the trace.
class DeskFrameAge : public testing::TestWithParam<int> {};

TEST_P(DeskFrameAge, IsTheLatencyAskedFor)
{
    const int latency = GetParam();
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv");
    const support::ProcessResult r = support::run(
        on_desk({"--latency", std::to_string(latency), "--board", "virtual", "--trace", trace},
                {build_path("bench/desk-frame-age"), "45"}),
        {}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Row> rows = read_trace(trace);
    std::vector<double> ages;
    std::istringstream out(r.out);
    for (double stamp, age; out >> stamp >> age;) {
        ages.push_back(age);
        bool in_trace = false;
        // The row's time is the instant its picture was drawn, which follows
        // the stamp by the capture thread's scheduling: well within a frame.
        for (const Row& row : rows) in_trace |= std::abs(row.t - stamp) < 0.010;
        EXPECT_TRUE(in_trace) << "no capture at " << stamp;
    }
    ASSERT_EQ(ages.size(), 45u) << r.out;
    std::sort(ages.begin(), ages.end());
    const double median = ages[ages.size() / 2];
    EXPECT_GE(median, latency - 1);
    EXPECT_LE(median, latency + 1000.0 / 30);
}

// A disk that fills up while the mount's camera captures: the trace ends
// with its last whole row, and says once that it stopped.
TEST(DeskTrace, AFullDiskLeavesItEndingWithAWholeRow)
{
    support::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string trace = disk.file("trace.csv");
    // More captures than a page of rows.
    const support::ProcessResult r =
        support::run(on_desk({"--board", "virtual", "--trace", trace},
                             {build_path("bench/desk-frame-age"), "150"}),
                     {}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "orvisto-desk: the trace " + trace + " stopped: No space left on device\n");
    const std::string text = support::read_file(trace);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last row cut off";
    std::istringstream rows(text);
    std::string header;
    std::getline(rows, header);
    EXPECT_EQ(
        header.rfind("time_s,target_pan,target_tilt,pan,tilt,err_x_px,err_y_px,seen,messages", 0),
        0u);
    // Each row whole: as many cells as the header names.
    std::size_t count = 1;
    for (std::string row; std::getline(rows, row); ++count)
        EXPECT_EQ(std::count(row.begin(), row.end(), ','),
                  std::count(header.begin(), header.end(), ','))
            << row;
    EXPECT_LT(count, 150u) << "the disk filled up";
}

struct PortCall {
    const char* name;
    const char* how;   // fopen, open or openat
    const char* port;  // the name the program opens
    const char* message = "80\n110\n";
    double pan = 80, tilt = 110;  // where the message sends the mount
    const char* servo = "ideal";
    double pan_within = 0, tilt_within = 0;  // degrees
};
void PrintTo(const PortCall& c, std::ostream* os) { *os << c.name; }

class DeskPort : public testing::TestWithParam<PortCall> {};

// Whichever way a program opens the port's two names, the board takes the
// message: the camera, looking on, sees the mount where it was sent. Micro
// servos leave a command inside their dead band alone, and hold a tenth of
// a degree about their place.
TEST_P(DeskPort, TheBoardTakesWhatIsWrittenThere)
{
    const PortCall& c = GetParam();
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv");
    const std::string script = std::string("\"$0\" ") + c.how + " " + c.port + " '" + c.message
                               + "' && sleep 0.3 && \"$1\" 5";
    const support::ProcessResult r = support::run(
        on_desk({"--board", "virtual", "--servo", c.servo, "--trace", trace},
                {"/bin/sh", "-c", script, DESK_PORT_WRITER, build_path("bench/desk-frame-age")}),
        {}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Row> rows = read_trace(trace);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().messages, 1);
    EXPECT_NEAR(rows.back().pan, c.pan, c.pan_within);
    EXPECT_NEAR(rows.back().tilt, c.tilt, c.tilt_within);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeskPort,
    testing::Values(PortCall{"fopen", "fopen", "/dev/ttyACM0"},
                    PortCall{"open", "open", "/dev/ttyACM0"},
                    PortCall{"openat", "openat", "/dev/ttyACM0"},
                    PortCall{"fopen_board_link", "fopen", "/dev/orvisto-board"},
                    PortCall{"openat_board_link", "openat", "/dev/orvisto-board"},
                    PortCall{"hundredths", "open", "/dev/ttyACM0", "80.25\n109.5\n", 80.25, 109.5},
                    // From the start pose: pan a third of a degree, inside
                    // the 5 us band; tilt a degree and a half, past it.
                    PortCall{"micro_servos", "open", "/dev/ttyACM0", "100.3\n101.5\n", 100, 101.5,
                             "micro", 0.1, 0.5 + 0.1}),
    [](const auto& info) { return std::string(info.param.name); });

struct HandOver {
    const char* name;
    const char* shell;
    const char* before;   // what the shell does with its descriptors first
    const char* refusal;  // how the emulation's refusal of the state goes on, or null: it works
};
void PrintTo(const HandOver& h, std::ostream* os) { *os << h.name; }

class DeskState : public testing::TestWithParam<HandOver> {};

// A launcher or a shell between the desk and the program may take the low
// descriptors for its own: the mount's camera still sees the mount the
// board turns. One that takes the desk's own descriptor is refused, loudly.
TEST_P(DeskState, ReachesTheProgramThroughAShellOrIsRefused)
{
    const HandOver& h = GetParam();
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv");
    const std::string script = std::string(h.before)
                               + "; \"$0\" open /dev/ttyACM0 '80\n110\n' && sleep 0.3 && "
                               + (h.refusal ? "exec \"$2\" 2 3" : "exec \"$1\" 5");
    const support::ProcessResult r =
        support::run(on_desk({"--board", "virtual", "--trace", trace},
                             {h.shell, "-c", script, DESK_PORT_WRITER,
                              build_path("bench/desk-frame-age"), WEBCAM_EXIT_PROBE}),
                     {}, 60);
    const std::vector<Row> rows = read_trace(trace);
    if (h.refusal) {
        const std::string line = std::string("orvisto-webcam: the desk's shared state on fd ");
        const std::size_t at = r.err.find(line);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(" is not the desk's (") + h.refusal, at),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(rows.empty());
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(rows.empty()) << r.err;
    EXPECT_EQ(rows.back().messages, 1);
    EXPECT_EQ(rows.back().pan, 80);
    EXPECT_EQ(rows.back().tilt, 110);
}

// Every low descriptor, whichever the desk's file would take among them.
INSTANTIATE_TEST_SUITE_P(
    Shells, DeskState,
    testing::Values(
        // The installed launcher's way of passing its output on.
        HandOver{"low_fds_taken_for_output", "/bin/sh", "exec 3>&1 4>&1 5>&1 6>&1 7>&1 8>&1 9>&1",
                 nullptr},
        HandOver{"low_fds_closed_and_reused", "/bin/sh",
                 "exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-;"
                 " exec 3</dev/zero 4</dev/zero 5</dev/zero 6</dev/null 7</dev/null 8</dev/null"
                 " 9</dev/null",
                 nullptr},
        HandOver{"its_fd_reused", "/bin/bash", "eval \"exec $ORVISTO_DESK_STATE_FD</dev/zero\"",
                 "it is /dev/zero)"},
        // Closed, and maybe taken again by the program for a file of its own.
        HandOver{"its_fd_closed", "/bin/bash", "eval \"exec $ORVISTO_DESK_STATE_FD<&-\"",
                 "it is "}),
    [](const auto& info) { return std::string(info.param.name); });

// The mount camera's scene comes with the desk's own variant of the webcam
// emulation's library: the plain orvisto-webcam takes no desk's variables
// for its own, such as a shell that ran under a desk leaves behind.
TEST(WebcamOffTheDesk, TakesNoDesksVariablesForItsOwn)
{
    const support::ProcessResult r = support::run(
        {build_path("orvisto-webcam"), "--layout", "laptop", "--", "/usr/bin/env",
         std::string(kDeskCameraVariable) + "=1", std::string(kDeskTargetVariable) + "=step",
         std::string(kDeskStateFdVariable) + "=3", std::string(kDeskStateIdVariable) + "=0:0",
         WEBCAM_EXIT_PROBE, "2", "3"},
        {}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// The desk's own command line: every option in --help, a wrong one refused,
// and the command's status (a SIGTERM after --duration reads as 143).
TEST(DeskCommandLine, HelpWrongOptionsAndTheCommandsStatus)
{
    const support::ProcessResult help = support::run({build_path("orvisto-desk"), "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* o : {"--latency",    "--board",       "--without-udev-rule",
                          "--servo",      "--servo-load",  "--servo-speed",
                          "--invert-pan", "--invert-tilt", "--swap-servos",
                          "--fov",        "--target",      "--at",
                          "--at-signal",  "--distractor",  "--background",
                          "--blur",       "--light",       "--light-at",
                          "--room",       "--noise",       "--exposure-model",
                          "--awb-model",  "--trace",       "--duration"})
        EXPECT_NE(help.out.find(o), std::string::npos) << o;
    const support::ProcessResult wrong =
        support::run({build_path("orvisto-desk"), "--target", "nowhere", "--", "/bin/true"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--target is"), std::string::npos) << wrong.err;
    // Without its "--", the command is named in one line.
    const support::ProcessResult no_dashes = support::run({build_path("orvisto-desk"), "true"});
    EXPECT_EQ(no_dashes.status, 2);
    EXPECT_EQ(no_dashes.err.rfind("orvisto-desk: no -- before the command true: ", 0), 0u)
        << no_dashes.err;
    EXPECT_EQ(lines_of(no_dashes.err).size(), 1u) << no_dashes.err;
    // A run that cannot start is status 1, in the desk's own words.
    const support::ProcessResult missing =
        support::run(on_desk({"--board", "virtual"}, {"orvisto-no-such-command"}));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "orvisto-desk: no such command: orvisto-no-such-command\n");
    const support::ProcessResult no_trace = support::run(
        on_desk({"--board", "virtual", "--trace", "/nonexistent/trace.csv"}, {"/bin/true"}));
    EXPECT_EQ(no_trace.status, 1) << no_trace.err;
    EXPECT_EQ(support::run(on_desk({"--board", "virtual"}, {"/bin/sh", "-c", "exit 3"})).status, 3);
    EXPECT_EQ(
        support::run(on_desk({"--board", "virtual", "--duration", "0.5"}, {"/bin/sleep", "30"}), {},
                     30)
            .status,
        128 + SIGTERM);
}

// --at-signal: the step waits for the desk's SIGUSR1 however long the run
// has gone, and comes at it: every capture before the signal sees the
// target where it stood, every one after it a third of the frame right.
TEST(DeskEvents, BeginAtTheSignalNotBefore)
{
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv");
    support::Process desk(on_desk(
        {"--board", "virtual", "--target", "step", "--at", "0", "--at-signal", "--trace", trace},
        {build_path("bench/desk-frame-age"), "100000"}));
    // A second of captures first: a step at 0 s would have come long since.
    ASSERT_TRUE(support::eventually(
        [&] {
            const std::vector<Row> rows = read_trace(trace);
            return !rows.empty() && rows.back().t - rows.front().t >= 1;
        },
        60))
        << desk.err();
    const double signalled_after = read_trace(trace).back().t;
    kill(desk.pid(), SIGUSR1);
    ASSERT_TRUE(support::eventually(
        [&] {
            const std::vector<Row> rows = read_trace(trace);
            return !rows.empty() && rows.back().events_s
                   && rows.back().t > *rows.back().events_s + 0.5;
        },
        30))
        << desk.err();
    ASSERT_TRUE(desk.running()) << "the signal ended the desk: " << desk.err();
    kill(desk.pid(), SIGTERM);
    desk.wait(30);
    const std::vector<Row> rows = read_trace(trace);
    const double events = *rows.back().events_s;
    EXPECT_GE(events, signalled_after);
    int stepped = 0;
    for (const Row& row : rows) {
        const double moved = rows.front().target_pan - row.target_pan;
        if (row.t < events) {
            EXPECT_FALSE(row.events_s) << "at " << row.t;
            EXPECT_EQ(moved, 0) << "at " << row.t;
        } else {
            EXPECT_NEAR(moved, 21.05, 0.01) << "at " << row.t;
            ++stepped;
        }
    }
    EXPECT_GT(stepped, 10);
}

INSTANTIATE_TEST_SUITE_P(Latencies, DeskFrameAge, testing::Values(0, 33, 100, 166),
                         [](const auto& info) { return std::to_string(info.param) + "_ms"; });

}  // namespace
