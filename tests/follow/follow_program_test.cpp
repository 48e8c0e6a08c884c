// orvisto-follow as the user runs it: on emulated webcams, with a board on
// a real pseudo-terminal or the board's firmware on its simulated chip.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "Board/board_version.h"
#include "Board/servos.h"
#include "tests/board/pulse_for.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"
#include "tests/support/small_disk.h"
#include "tests/support/unix_client.h"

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

// The camera's lock lets its loops settle for a second before the run;
// FollowLock checks it, and the runs here, which check what comes after,
// start without that second.
constexpr char kNoLock[] = "--no-lock";

// orvisto-follow headless on a desktop's one webcam showing the target;
// webcam: more of the emulation's options.
std::unique_ptr<support::Process> follow(const support::RunDir& dir, std::vector<std::string> args,
                                         bool centred = false,
                                         const std::vector<std::string>& webcam = {})
{
    std::vector<std::string> argv{support::build_path("orvisto-webcam"), "--layout", "desktop",
                                  "--picture", target_picture(dir, centred)};
    argv.insert(argv.end(), webcam.begin(), webcam.end());
    argv.insert(argv.end(), {"--", support::build_path("orvisto-follow"), "--no-window", kNoLock});
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<support::Process>(argv, support::ProcessOptions{dir.path(), {}, {}});
}

struct BadLine {
    const char* name;
    std::vector<std::string> args;
    std::string says;
    bool one_line = false;  // a value refused: no usage after it
};
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class FollowCommandLine : public testing::TestWithParam<BadLine> {};

TEST_P(FollowCommandLine, AWrongLineIsStatus2NamingTheOption)
{
    std::vector<std::string> argv{support::build_path("orvisto-follow")};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const support::ProcessResult r = support::run(argv, {}, 20);
    EXPECT_EQ(r.status, 2);
    const std::string line = std::string("orvisto-follow: ") + GetParam().says + "\n";
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    if (GetParam().one_line) {
        EXPECT_EQ(r.err, line);
    }
}

// An empty value, as a script's unset variable gives, is never the default.
BadLine empty(const char* name, const char* option)
{
    return {name, {option, ""}, std::string(option) + " needs a value, not an empty one", true};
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
                "--calibrate turns the servos, and --no-board has none"},
        BadLine{"save_lens_unturned",
                {"--save-lens", "--no-board"},
                "--save-lens learns from the servos' turns, and --no-board has none"},
        BadLine{"save_lens_and_calibrate",
                {"--save-lens", "--calibrate"},
                "--calibrate writes the lens's scale itself"},
        BadLine{"servos_too_slow",
                {"--servo-speed", "0.001"},
                "--servo-speed takes 1 to 10000 degrees a second, not \"0.001\"",
                true},
        BadLine{"bad_servo_kind",
                {"--servo", "standard"},
                "--servo takes ideal or micro, not \"standard\"",
                true},
        BadLine{"smooth_one_figure",
                {"--smooth", "30"},
                "--smooth takes DEG_S,DEG_S2: 1 to 500 degrees a second, 1 to 5000 degrees a "
                "second squared, not \"30\"",
                true},
        BadLine{"smooth_too_fast",
                {"--smooth", "600,60"},
                "--smooth takes DEG_S,DEG_S2: 1 to 500 degrees a second, 1 to 5000 degrees a "
                "second squared, not \"600,60\"",
                true},
        BadLine{"smooth_no_acceleration",
                {"--smooth", "30,0"},
                "--smooth takes DEG_S,DEG_S2: 1 to 500 degrees a second, 1 to 5000 degrees a "
                "second squared, not \"30,0\"",
                true},
        BadLine{"bad_band_adapt",
                {"--band-adapt", "auto"},
                "--band-adapt takes on or off, not \"auto\"",
                true},
        empty("empty_camera", "--camera"), empty("empty_board", "--board"),
        empty("empty_band", "--band"), empty("empty_calibration", "--calibration"),
        empty("empty_trace", "--trace"), empty("empty_hold", "--hold"),
        empty("empty_lost", "--lost"), empty("empty_servo_speed", "--servo-speed"),
        empty("empty_servo", "--servo"), empty("empty_smooth", "--smooth"),
        empty("empty_band_adapt", "--band-adapt")),
    [](const auto& info) { return std::string(info.param.name); });

// What stands at the file's path before the run.
enum class Planted { content, folder, fifo, padded };

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the file in the run folder
    const char* file;               // in the run folder
    const char* content;            // written there first, unless null
    const char* says;
    Planted planted = Planted::content;  // padded: 5000 spaces before the content
};

void plant(const Refusal& c, const std::string& path)
{
    switch (c.planted) {
    case Planted::content:
        if (c.content) std::ofstream(path) << c.content;
        break;
    case Planted::folder:
        std::filesystem::create_directory(path);
        break;
    case Planted::fifo:
        mkfifo(path.c_str(), 0600);
        break;
    case Planted::padded:
        std::ofstream(path) << std::string(5000, ' ') << c.content;
        break;
    }
}
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class FollowRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(FollowRefuses, WithOneLineNamingTheFileAndStatus1)
{
    support::RunDir dir(false);
    const Refusal& c = GetParam();
    plant(c, dir.file(c.file));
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
                            "cannot open the camera /dev/video7\n"},
                    Refusal{"missing_numbered_camera",
                            {"--no-board", "--camera", "5"},
                            "",
                            nullptr,
                            "cannot open camera 5\n"},
                    Refusal{"band_zero",
                            {"--no-board", "--band", "/dev/zero"},
                            "",
                            nullptr,
                            "bad band file /dev/zero: is not a regular file\n"},
                    Refusal{"band_full",
                            {"--no-board", "--band", "/dev/full"},
                            "",
                            nullptr,
                            "bad band file /dev/full: is not a regular file\n"},
                    Refusal{"band_folder",
                            {"--no-board", "--band", "@"},
                            "b.band",
                            nullptr,
                            "bad band file @: is a folder\n",
                            Planted::folder},
                    Refusal{"band_fifo",
                            {"--no-board", "--band", "@"},
                            "b.band",
                            nullptr,
                            "bad band file @: is not a regular file\n",
                            Planted::fifo},
                    Refusal{"band_too_long",
                            {"--no-board", "--band", "@"},
                            "b.band",
                            "20 30 100 255 100 255\n",
                            "bad band file @: is over 4096 bytes\n",
                            Planted::padded},
                    Refusal{"calibration_zero",
                            {"--no-board", "--calibration", "/dev/zero"},
                            "",
                            nullptr,
                            "bad calibration file /dev/zero: is not a regular file\n"},
                    Refusal{"calibration_full",
                            {"--no-board", "--calibration", "/dev/full"},
                            "",
                            nullptr,
                            "bad calibration file /dev/full: is not a regular file\n"},
                    Refusal{"calibration_folder",
                            {"--no-board", "--calibration", "@"},
                            "f.conf",
                            nullptr,
                            "bad calibration file @: is a folder\n",
                            Planted::folder},
                    Refusal{"calibration_fifo",
                            {"--no-board", "--calibration", "@"},
                            "f.conf",
                            nullptr,
                            "bad calibration file @: is not a regular file\n",
                            Planted::fifo},
                    Refusal{"calibration_too_long",
                            {"--no-board", "--calibration", "@"},
                            "f.conf",
                            "swapped no\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n",
                            "bad calibration file @: is over 4096 bytes\n",
                            Planted::padded},
                    Refusal{"trace_on_a_full_device",
                            {"--no-board", "--trace", "/dev/full"},
                            "",
                            nullptr,
                            "cannot write the trace /dev/full: No space left on device\n"},
                    Refusal{"trace_a_folder",
                            {"--no-board", "--trace", "@"},
                            "folder",
                            nullptr,
                            "cannot write the trace @: Is a directory\n",
                            Planted::folder},
                    Refusal{"trace_in_a_missing_folder",
                            {"--no-board", "--trace", "@"},
                            "none/trace.csv",
                            nullptr,
                            "cannot write the trace @: No such file or directory\n"},
                    // Not waited for: its open would wait beyond SIGTERM.
                    Refusal{"trace_a_fifo_without_reader",
                            {"--no-board", "--trace", "@"},
                            "fifo",
                            nullptr,
                            "cannot write the trace @: a FIFO that no one reads\n",
                            Planted::fifo}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr char kTraceHeader[] =
    "capture_s,dx_px,dy_px,seen,pan_at_capture,tilt_at_capture,sent_pan,sent_tilt";

// The rows of the follower's trace under its header, as written.
std::vector<std::string> trace_rows(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, kTraceHeader);
    std::vector<std::string> rows;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

// Every row of the trace whole, its capture time to a tenth of a
// millisecond at least.
void expect_whole_rows(const std::string& text)
{
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last row cut off";
    for (const std::string& row : trace_rows(text)) {
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 7) << row;
        const std::size_t point = row.find('.'), comma = row.find(',');
        EXPECT_TRUE(point < comma && comma - point - 1 >= 4) << row;
    }
}

std::size_t status_lines(const std::string& out)
{
    std::size_t n = 0;
    for (std::size_t at = out.find("fps, frame age"); at != std::string::npos;
         at = out.find("fps, frame age", at + 1))
        ++n;
    return n;
}

// The reading end of a FIFO that is never read, and what it holds.
class IdleReader {
public:
    explicit IdleReader(const std::string& fifo)
        : fd_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~IdleReader()
    {
        if (fd_ >= 0) close(fd_);
    }
    IdleReader(const IdleReader&) = delete;
    IdleReader& operator=(const IdleReader&) = delete;

    // A page of rows fills it.
    bool shrink() { return fd_ >= 0 && fcntl(fd_, F_SETPIPE_SZ, 4096) >= 0; }
    std::string held()
    {
        std::string text;
        char block[4096];
        for (ssize_t n; (n = read(fd_, block, sizeof block)) > 0;)
            text.append(block, static_cast<std::size_t>(n));
        return text;
    }

private:
    int fd_;
};

enum class Failing { full_disk, idle_reader, reader_gone };

struct MidRunFailure {
    const char* name;
    Failing failing;
    const char* reason;
};
void PrintTo(const MidRunFailure& m, std::ostream* os) { *os << m.name; }

class FollowTraceStops : public testing::TestWithParam<MidRunFailure> {};

// A trace that fails mid-run keeps its whole rows, says once that it
// stopped, and the run goes on to its usual end: the loop never waits for it.
TEST_P(FollowTraceStops, AtAWholeRowSaidOnceAndTheRunGoesOn)
{
    const MidRunFailure& c = GetParam();
    support::RunDir dir(false);
    std::optional<support::SmallDisk> disk;
    std::optional<IdleReader> reader;
    std::string trace = dir.file("trace.fifo");
    if (c.failing == Failing::full_disk) {
        disk.emplace(4096);
        if (!disk->mounted()) GTEST_SKIP() << disk->why_not();
        trace = disk->file("trace.csv");
    } else {
        ASSERT_EQ(mkfifo(trace.c_str(), 0600), 0);
        reader.emplace(trace);
        ASSERT_TRUE(reader->shrink());
    }
    const auto f = follow(dir, {"--no-board", "--trace", trace});
    std::string held;
    if (c.failing == Failing::reader_gone) {
        ASSERT_TRUE(support::eventually([&] { return (held += reader->held()).size() > 200; }, 30))
            << f->err();
        reader.reset();
    }
    const std::string stopped =
        "orvisto-follow: the trace " + trace + " stopped: " + c.reason + "\n";
    ASSERT_TRUE(
        support::eventually([&] { return f->err().find(stopped) != std::string::npos; }, 60))
        << f->err();
    const std::size_t lines = status_lines(f->out());
    EXPECT_TRUE(support::eventually([&] { return status_lines(f->out()) > lines; }, 20))
        << "the run stopped with its trace";
    kill(f->pid(), SIGTERM);
    const support::ProcessResult r = f->wait(20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, stopped);
    if (c.failing == Failing::full_disk) held = support::read_file(trace);
    if (reader) held += reader->held();
    expect_whole_rows(held);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FollowTraceStops,
    testing::Values(MidRunFailure{"full_disk", Failing::full_disk, "No space left on device"},
                    MidRunFailure{"fifo_never_read", Failing::idle_reader,
                                  "its reader does not keep up"},
                    // No SIGPIPE ends the run.
                    MidRunFailure{"fifo_reader_gone", Failing::reader_gone, "Broken pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording as the camera: it plays at its own frame rate, each frame
// stamped as it is read, and the run ends with it.
TEST(FollowRecording, PlaysAtItsFrameRateEachFrameStampedAsRead)
{
    support::RunDir dir(false);
    const std::string clip = dir.file("clip.avi"), trace = dir.file("trace.csv");
    constexpr int kFrames = 20;
    constexpr double kFps = 10;
    {
        cv::VideoWriter writer(clip, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), kFps, {640, 480});
        ASSERT_TRUE(writer.isOpened());
        const cv::Mat picture = cv::imread(target_picture(dir));
        for (int i = 0; i < kFrames; ++i) writer.write(picture);
    }
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-follow"), "--no-window", "--no-board",
                      "--camera", clip, "--trace", trace},
                     {dir.path(), {}, {}}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = support::read_file(trace);
    expect_whole_rows(text);
    std::vector<double> captured;
    for (const std::string& row : trace_rows(text)) captured.push_back(std::stod(row));
    ASSERT_EQ(captured.size(), static_cast<std::size_t>(kFrames));
    for (std::size_t i = 0; i < captured.size(); ++i) {
        EXPECT_GE(captured[i], 0) << "frame " << i;
        // A tenth of a second a frame, give or take a busy machine.
        if (i > 0) {
            EXPECT_GT(captured[i] - captured[i - 1], 0.5 / kFps) << "frame " << i;
        }
    }
    EXPECT_LT((captured.back() - captured.front()) / (kFrames - 1), 3 / kFps);
    // Each frame's age, as the status line gives it, is the moment it took
    // to hand it over.
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
        double age_ms = 0;
        if (std::sscanf(line.c_str(), "%*f fps, frame age %lf ms", &age_ms) == 1) {
            EXPECT_LT(age_ms, 1000) << line;
        }
    }
}

// A run for each signal, side by side.
TEST(FollowSignals, SigintAndSigtermEndItWithStatus0)
{
    const int signals[] = {SIGINT, SIGTERM};
    std::vector<std::unique_ptr<support::RunDir>> dirs;
    std::vector<std::unique_ptr<support::Process>> runs;
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        dirs.push_back(std::make_unique<support::RunDir>(false));
        runs.push_back(follow(*dirs.back(), {"--no-board"}));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        support::Process& f = *runs[i];
        // A status line a second, once it runs.
        ASSERT_TRUE(support::eventually(
            [&] { return f.out().find("fps, frame age") != std::string::npos; }, 30))
            << f.err();
        EXPECT_EQ(f.out().rfind("camera: /dev/video0 (", 0), 0u) << f.out();
        kill(f.pid(), signals[i]);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const support::ProcessResult r = runs[i]->wait(20);
        EXPECT_EQ(r.status, 0) << strsignal(signals[i]) << r.err;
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

// Two regions of the target's colour: the one right of centre is the
// target at the start; a click on the other, below and left, picks it, and
// the marks move onto it.
TEST(FollowWindow, AClickOnARegionPicksItAsTheTarget)
{
    support::XvfbDisplay display;
    support::RunDir dir(false);
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
    const cv::Point first(480, 240), other(200, 360);
    cv::circle(picture, first, 30, cv::Scalar(0, 255, 255), cv::FILLED);
    cv::circle(picture, other, 25, cv::Scalar(0, 255, 255), cv::FILLED);
    const std::string path = dir.file("targets.png");
    cv::imwrite(path, picture);
    support::Process f({support::build_path("orvisto-webcam"), "--layout", "desktop", "--picture",
                        path, "--", support::build_path("orvisto-follow"), "--no-board"},
                       display.options(dir.path()));
    const unsigned long window = display.wait_for_window("orvisto-follow", 60);
    ASSERT_NE(window, 0u) << f.err();
    // The cross, blue, on a region's centre, and on it alone.
    const auto marked = [&](cv::Point at) {
        const cv::Mat shot = display.screenshot(window);
        if (shot.rows < 480) return false;
        const auto blue = [&](cv::Point p) {
            for (int y = p.y - 2; y <= p.y + 2; ++y)
                for (int x = p.x - 2; x <= p.x + 2; ++x)
                    if (cv::norm(shot.at<cv::Vec3b>(y, x), cv::Vec3b(255, 0, 0), cv::NORM_INF) < 40)
                        return true;
            return false;
        };
        const cv::Point elsewhere = at == first ? other : first;
        return blue(at) && !blue(elsewhere);
    };
    ASSERT_TRUE(support::eventually([&] { return marked(first); }, 30));
    display.click(window, other.x + 10, other.y - 5);
    EXPECT_TRUE(support::eventually([&] { return marked(other); }, 30));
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

// A board that takes no more bytes (its firmware hung, USB still attached)
// or never answers, with or without a close request while the follower waits
// for it: what it said, in the order it said it, with stdout and stderr in
// one file.
struct StuckBoard {
    const char* name;
    bool takes_nothing;  // else it takes the query and stays silent
    int signal;          // sent while the follower waits for the board, or 0
    int status;
    const char* last;  // the file's last line, "@" for the port; empty: the camera's
};
void PrintTo(const StuckBoard& c, std::ostream* os) { *os << c.name; }

class FollowOnAStuckBoard : public testing::TestWithParam<StuckBoard> {};

TEST_P(FollowOnAStuckBoard, SaysSoOrEndsAsAskedAndKeepsItsLinesInOrder)
{
    const StuckBoard& c = GetParam();
    support::RunDir dir(false);
    support::PtyBoard board;
    if (c.takes_nothing) board.fill_buffer();
    const std::string output = dir.file("output.txt");
    support::Process f({"sh", "-c", "exec \"$@\" >\"$0\" 2>&1", output,
                        support::build_path("orvisto-webcam"), "--layout", "desktop", "--picture",
                        target_picture(dir), "--", support::build_path("orvisto-follow"),
                        "--no-window", kNoLock, "--board", board.path()},
                       support::ProcessOptions{dir.path(), {}, {}});
    if (c.signal != 0) {
        // The camera's line comes just before the port's first wait.
        ASSERT_TRUE(support::eventually(
            [&] {
                return support::read_file(output).find("camera: ") != std::string::npos
                       && f.in_syscall(SYS_poll);
            },
            30))
            << support::read_file(output);
        kill(f.pid(), c.signal);
    }
    const support::ProcessResult r = f.wait(30);
    EXPECT_EQ(r.status, c.status) << r.signal;
    const std::string text = support::read_file(output);
    EXPECT_EQ(text.rfind("camera: /dev/video0 (", 0), 0u) << text;
    std::string last = c.last;
    if (last.find('@') != std::string::npos) last.replace(last.find('@'), 1, board.path());
    if (last.empty()) last = text.substr(0, text.find('\n'));
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), last + "\n") << text;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FollowOnAStuckBoard,
    testing::Values(StuckBoard{"takes_nothing", true, 0, 1,
                               "orvisto-follow: the board at @ stopped taking bytes"},
                    StuckBoard{"takes_nothing_ctrl_c", true, SIGINT, 0, ""},
                    StuckBoard{"silent_sigterm", false, SIGTERM, 0, ""},
                    StuckBoard{"silent_sighup", false, SIGHUP, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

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
                                  "--no-window",
                                  kNoLock};
    full.insert(full.end(), argv.begin(), argv.end());
    support::Process f(
        full, support::ProcessOptions{dir.path(), {{"XDG_CONFIG_HOME", dir.file("config")}}, {}});
    // Answered, the board spares the run the wait for an answer.
    const std::string query = board.read_lines(1, 30);
    EXPECT_EQ(query, "?\n") << f.err();
    EXPECT_TRUE(board.send(BOARD_ANSWER));
    const support::ProcessResult r = f.wait(60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-follow: calibration failed: no movement seen while turning pan; "
                     "nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("config")));
    // It turned pan each way about the start pose, and came back there.
    const std::string sent = query + board.read_now();
    EXPECT_EQ(sent.rfind("?\n100\n100\n96\n100\n104\n100\n", 0), 0u) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 8), "100\n100\n") << sent;
}

// With nowhere for the calibration to go, --calibrate refuses before the
// camera or the board is opened: no byte to the board, no open in the
// webcam's log.
TEST(FollowCalibrate, WithNoPlaceForItOpensNothing)
{
    support::RunDir dir(false);
    support::PtyBoard board;
    support::Process f({support::build_path("orvisto-webcam"), "--layout", "desktop", "--picture",
                        target_picture(dir), "--log", dir.file("webcam.log"), "--",
                        support::build_path("orvisto-follow"), "--no-window", "--board",
                        board.path(), "--calibrate"},
                       support::ProcessOptions{dir.path(), {}, {"HOME", "XDG_CONFIG_HOME"}});
    const support::ProcessResult r = f.wait(60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-follow: no place for its calibration: HOME is not set and "
                     "XDG_CONFIG_HOME is not an absolute path; --calibration FILE names one\n");
    EXPECT_EQ(board.read_now(), "");
    EXPECT_EQ(support::read_file(dir.file("webcam.log")), "");
}

// Unplugged while the target stands centred and nothing is being sent: the
// follower notices all the same.
TEST(FollowBoard, AnUnpluggedBoardEndsTheRunEvenAtRest)
{
    support::RunDir dir(false);
    support::PtyBoard board;
    const auto f = follow(dir, {"--board", board.path()}, true);
    // Answered, the board spares the run the wait for an answer.
    const std::string query = board.read_lines(1, 30);
    EXPECT_TRUE(board.send(BOARD_ANSWER));
    ASSERT_TRUE(support::eventually(
        [&] { return f->out().find("fps, frame age") != std::string::npos; }, 30))
        << f->err();
    // The query, the start pose once (the board may stand elsewhere after
    // an earlier run) and nothing more.
    EXPECT_EQ(query + board.read_now(), "?\n100\n100\n");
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

bool is_socket(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The follower on the webcam, --publish at `socket`, once the socket is there.
std::unique_ptr<support::Process> publishing(const support::RunDir& dir, const std::string& socket)
{
    auto f = follow(dir, {"--no-board", "--publish", socket});
    EXPECT_TRUE(support::eventually([&] { return is_socket(socket); }, 30)) << f->err();
    return f;
}

// Each signal that closes the run takes the socket with it; while it runs
// it is its owner's only and its lines are JSON.
TEST(FollowPublish, TheSocketIsTheOwnersAndGoesWithTheRun)
{
    // A run for each signal, started side by side.
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    std::vector<std::unique_ptr<support::RunDir>> dirs;
    std::vector<std::unique_ptr<support::Process>> runs;
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        dirs.push_back(std::make_unique<support::RunDir>(false));
        runs.push_back(
            follow(*dirs.back(), {"--no-board", "--publish", dirs.back()->file("s.sock")}));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int signal = signals[i];
        const std::string socket = dirs[i]->file("s.sock");
        const auto& f = runs[i];
        ASSERT_TRUE(support::eventually([&] { return is_socket(socket); }, 30)) << f->err();
        struct stat st {};
        ASSERT_EQ(lstat(socket.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        support::UnixClient client(socket);
        ASSERT_TRUE(client.connected());
        const nlohmann::json line = nlohmann::json::parse(client.line());
        EXPECT_EQ(line.at("state"), "tracking") << line;
        EXPECT_EQ(line.at("dropped"), 0) << line;
        kill(f->pid(), signal);
        EXPECT_EQ(f->wait(20).status, 0) << strsignal(signal);
        EXPECT_FALSE(std::filesystem::exists(socket)) << strsignal(signal);
    }
}

// What stands at the path before the run.
enum class OldSocket { killed_run, live_listener, not_a_socket };
struct Before {
    const char* name;
    OldSocket there;
    const char* refused;  // null: the run takes the path over
};
void PrintTo(const Before& b, std::ostream* os) { *os << b.name; }

class FollowPublishAt : public testing::TestWithParam<Before> {};

// A listening socket of the test's own.
int listen_at(const std::string& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
}

// A socket left by a run that was killed is taken over; a live one, or a
// file that is no socket, is refused in one line with status 1 and left.
TEST_P(FollowPublishAt, TakesOverOnlyASocketNobodyListensOn)
{
    support::RunDir dir(false);
    const std::string socket = dir.file("s.sock");
    int listener = -1;
    switch (GetParam().there) {
    case OldSocket::killed_run: {
        const auto killed = publishing(dir, socket);
        kill(killed->pid(), SIGKILL);
        killed->wait(20);
        ASSERT_TRUE(is_socket(socket)) << "a killed run leaves its socket";
        break;
    }
    case OldSocket::live_listener:
        listener = listen_at(socket);
        break;
    case OldSocket::not_a_socket:
        std::ofstream(socket) << "mine\n";
        break;
    }
    const auto f = follow(dir, {"--no-board", "--publish", socket});
    if (GetParam().refused) {
        const support::ProcessResult r = f->wait(30);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "orvisto-follow: cannot publish on " + socket + ": " + GetParam().refused + "\n");
        if (listener >= 0) {
            EXPECT_TRUE(support::UnixClient(socket).connected()) << "the listener's socket went";
            close(listener);
        } else {
            EXPECT_EQ(support::read_file(socket), "mine\n");
        }
        return;
    }
    support::UnixClient client(socket);
    ASSERT_TRUE(support::eventually([&] { return support::UnixClient(socket).connected(); }, 30))
        << f->err();
    kill(f->pid(), SIGTERM);
    EXPECT_EQ(f->wait(20).status, 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

INSTANTIATE_TEST_SUITE_P(Paths, FollowPublishAt,
                         testing::Values(Before{"left_by_a_killed_run", OldSocket::killed_run,
                                                nullptr},
                                         Before{"a_live_listener", OldSocket::live_listener,
                                                "another program listens there"},
                                         Before{"not_a_socket", OldSocket::not_a_socket,
                                                "there is something there that is not a socket"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sixteen clients each get the stream; a seventeenth is told so and closed,
// and the sixteen go on.
TEST(FollowPublish, ASeventeenthClientIsTurnedAway)
{
    support::RunDir dir(false);
    const std::string socket = dir.file("s.sock");
    const auto f = publishing(dir, socket);
    std::vector<std::unique_ptr<support::UnixClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<support::UnixClient>(socket));
        ASSERT_FALSE(clients.back()->line().empty()) << i;
    }
    support::UnixClient one_more(socket);
    EXPECT_EQ(one_more.line(), R"x({"ok":false,"error":"too many clients (16)"})x");
    EXPECT_TRUE(one_more.closed());
    for (auto& c : clients) EXPECT_FALSE(c->line().empty());
    clients.front()->send("status");
    const std::string status =
        clients.front()->line_where([](const std::string& l) { return l.find("\"ok\"") == 1; });
    EXPECT_EQ(nlohmann::json::parse(status).at("clients"), 16) << status;
    kill(f->pid(), SIGTERM);
    EXPECT_EQ(f->wait(20).status, 0);
}

// socat as a shell user would run it: its command's answer and the frames'
// lines on its output.
TEST(FollowPublish, SocatGetsTheAnswerAndTheStream)
{
    if (support::run({"sh", "-c", "command -v socat"}).status != 0) GTEST_SKIP() << "no socat here";
    support::RunDir dir(false);
    const std::string socket = dir.file("s.sock");
    const auto f = publishing(dir, socket);
    ASSERT_FALSE(support::UnixClient(socket).line().empty()) << "no frame yet";
    // socat keeps reading the stream after its input's end: stopped after
    // a second of it, some thirty frames where six are asked for.
    const support::ProcessResult r = support::run(
        {"sh", "-c", "echo status | timeout 1 socat - UNIX-CONNECT:" + socket}, {}, 20);
    EXPECT_EQ(r.status, 124) << r.err;
    std::istringstream lines(r.out);
    int frames = 0, answers = 0;
    for (std::string l; std::getline(lines, l);) {
        const nlohmann::json j = nlohmann::json::parse(l);
        if (j.contains("ok")) {
            ++answers;
            EXPECT_EQ(j.at("state"), "tracking") << l;
        } else {
            ++frames;
            EXPECT_TRUE(j.at("seen").get<bool>()) << l;
        }
    }
    EXPECT_EQ(answers, 1) << r.out;
    EXPECT_GT(frames, 5) << r.out;
    kill(f->pid(), SIGTERM);
    EXPECT_EQ(f->wait(20).status, 0);
}

}  // namespace
