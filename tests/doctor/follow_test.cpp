// orvisto-doctor --follow: what orvisto-follow needs, over the emulated
// webcams and boards: its camera, its port opened once at 9600 baud, and
// its calibration, read as the follower reads it.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
#include "tests/doctor/doctor_output.h"
#include "tests/doctor/hostile_board.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

using doctor::expect_well_formed;
using doctor::line_with;
using support::build_path;

// The port's output speed, as a program that opens it finds it.
speed_t speed_of(const std::string& port)
{
    termios t{};
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &t);
    close(fd);
    return cfgetospeed(&t);
}

void set_speed(const std::string& port, speed_t speed)
{
    termios t{};
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &t);
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
}

class DoctorFollow : public ::testing::Test {
protected:
    // The options for a program on this test's display, from the run
    // folder, with its configuration in a folder of the test's.
    support::ProcessOptions options() const
    {
        support::ProcessOptions o = display_.options(dir_.path());
        o.env.emplace_back("XDG_CONFIG_HOME", config_.path());
        return o;
    }

    // The doctor --follow with `args`, on the emulated cameras of `layout`,
    // started.
    std::unique_ptr<support::Process> start(const std::vector<std::string>& args,
                                            const std::string& layout = "desktop")
    {
        std::vector<std::string> argv{build_path("orvisto-webcam"), "--layout", layout, "--",
                                      build_path("orvisto-doctor"), "--follow"};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<support::Process>(argv, options());
    }
    // And run to its end.
    support::ProcessResult run(const std::vector<std::string>& args,
                               const std::string& layout = "desktop")
    {
        return finished(*start(args, layout));
    }
    static support::ProcessResult finished(support::Process& doctor)
    {
        support::ProcessResult r = doctor.wait(60);
        expect_well_formed(r);
        return r;
    }

    std::string calibration() const { return config_.file("orvisto/follow.conf"); }
    void write_calibration(const std::string& text) const
    {
        std::filesystem::create_directories(config_.file("orvisto"));
        std::ofstream(calibration()) << text;
    }

    support::XvfbDisplay display_;
    support::RunDir dir_;
    support::RunDir config_{false};
};

// orvisto-board-sim on a port of its own, linked at `link`, without the
// udev rule: HUPCL on, so that the board resets at every open, as the
// tracker cannot bear and the follower, which holds the port, can.
class BoardWithoutRule {
public:
    explicit BoardWithoutRule(const std::string& link)
        : process_({build_path("orvisto-board-sim"), "--link", link, "--without-udev-rule"})
    {
        EXPECT_TRUE(support::eventually([&] { return access(link.c_str(), F_OK) == 0; }))
            << process_.err();
        EXPECT_TRUE(support::eventually([&] {
            return process_.out().find('\n') != std::string::npos;
        })) << process_.err();
    }

private:
    support::Process process_;
};

// A board that resets at each open does for the follower, on a desktop
// whose one webcam is its camera.
TEST_F(DoctorFollow, ADesktopWithABoardWithoutTheRuleHasNoProblem)
{
    const std::string port = dir_.file("board");
    const BoardWithoutRule board(port);
    const support::ProcessResult r = run({"--board", port});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(line_with(r.out, "ok", "orvisto-follow sets " + port + " to 9600 baud itself"), "")
        << r.out;
    EXPECT_NE(
        line_with(r.out, "ok", "it answered after a reset").find("which orvisto-follow waits for"),
        std::string::npos)
        << r.out;
    EXPECT_NE(line_with(r.out, "note", "the udev rule is not installed"), "") << r.out;
    EXPECT_EQ(r.out.find("Stock SFML"), std::string::npos)
        << "the follower needs no run folder's assets\n"
        << r.out;
    EXPECT_EQ(line_with(r.out, "problem", ""), "") << r.out;
    // The follower's own checks, none of the tracker's run folder.
    const std::vector<doctor::CheckResult> results = doctor::results_of(r.out);
    EXPECT_EQ(doctor::check_names(r.out),
              (std::vector<std::string>{"display", "camera", "board", "udev rule", "calibration"}))
        << r.out;
    ASSERT_EQ(results.size(), 5u) << r.out;
    EXPECT_EQ(results[2], (doctor::CheckResult{"board", "ok"})) << r.out;
}

// The query goes at the board's 9600 baud, as the follower sets its port,
// and the port's own speed is put back afterwards.
TEST_F(DoctorFollow, AsksAtTheBoardsSpeedWhateverThePortsAndPutsItBack)
{
    support::PtyBoard board;
    set_speed(board.path(), B115200);
    support::Process doctor({build_path("orvisto-doctor"), "--follow", "--board", board.path()},
                            options());
    EXPECT_EQ(board.read_lines(1, 30), "?\n") << doctor.err();
    EXPECT_EQ(speed_of(board.path()), B9600);
    const support::ProcessResult r = doctor.wait(30);
    EXPECT_EQ(r.out.find("baud and the board reads 9600"), std::string::npos) << r.out;
    EXPECT_NE(line_with(r.out, "problem", "no answer on " + board.path()), "") << r.out;
    EXPECT_EQ(speed_of(board.path()), B115200);
}

// The follower's camera is the last that captures video: on a laptop the
// USB webcam, on a desktop its one camera (where the tracker has no camera 1).
TEST_F(DoctorFollow, TakesTheLastCameraThatCapturesVideo)
{
    struct Case {
        const char* layout;
        const char* camera;
    };
    const Case cases[] = {{"desktop", "/dev/video0"}, {"laptop", "/dev/video2"}};
    std::vector<std::unique_ptr<support::Process>> doctors;
    for (const Case& c : cases)
        doctors.push_back(start({"--board", dir_.file("no-board")}, c.layout));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const support::ProcessResult r = finished(*doctors[i]);
        EXPECT_NE(
            line_with(r.out, "ok", std::string("orvisto-follow's camera is ") + c.camera + " ("),
            "")
            << c.layout << "\n"
            << r.out;
        EXPECT_NE(line_with(r.out, "ok", std::string(c.camera) + " gives 640x480 frames"), "")
            << r.out;
    }
}

// Without --board, the follower's own port: the udev rule's link where it
// is, else /dev/ttyACM0.
TEST_F(DoctorFollow, ChecksTheFollowersOwnPort)
{
    struct stat st {};
    const std::string port =
        stat("/dev/orvisto-board", &st) == 0 ? "/dev/orvisto-board" : "/dev/ttyACM0";
    const support::ProcessResult r = run({});
    const std::vector<std::string> lines = doctor::lines_of(r.out);
    bool named = false;
    for (const std::string& line : lines) named = named || line.find(port) != std::string::npos;
    EXPECT_TRUE(named) << port << "\n" << r.out;
    if (port != "/dev/ttyACM0") {
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(": /dev/ttyACM0 "), std::string::npos) << "not the tracker's port\n"
                                                                       << line;
    }
}

TEST_F(DoctorFollow, AMachineWithoutACameraIsAProblem)
{
    if (access("/dev/video0", F_OK) == 0) GTEST_SKIP() << "this machine has a camera";
    const support::ProcessResult r =
        support::run({build_path("orvisto-doctor"), "--follow"}, options(), 60);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(
        line_with(r.out, "problem", "orvisto-follow takes the last camera that captures video"), "")
        << r.out;
}

struct CalibrationCase {
    const char* name;
    const char* content;  // nullptr: no file
    const char* kind;
    const char* says;
};

void PrintTo(const CalibrationCase& c, std::ostream* out) { *out << c.name; }

class DoctorFollowCalibration : public DoctorFollow,
                                public testing::WithParamInterface<CalibrationCase> {};

// Absent, the follower takes the default wiring, said as its user wires it; a file it would refuse
// is a problem, in the follower's own words; a good one is shown.
TEST_P(DoctorFollowCalibration, IsReadAsTheFollowerReadsIt)
{
    const CalibrationCase& c = GetParam();
    if (c.content) write_calibration(c.content);
    const support::ProcessResult r = run({"--board", dir_.file("no-board")});
    const std::string line = line_with(r.out, c.kind, calibration());
    EXPECT_NE(line.find(c.says), std::string::npos) << r.out;
    if (!c.content || std::string(c.kind) == "ok") return;

    // The follower refuses the same file for the same reason.
    const support::ProcessResult follower =
        support::run({build_path("orvisto-webcam"), "--layout", "desktop", "--",
                      build_path("orvisto-follow"), "--no-board", "--no-window"},
                     options(), 30);
    EXPECT_EQ(follower.status, 1);
    EXPECT_EQ(follower.err,
              "orvisto-follow: bad calibration file " + calibration() + ": " + c.says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DoctorFollowCalibration,
    testing::Values(
        CalibrationCase{"absent", nullptr, "note",
                        ": it takes the default wiring, where raising the angle of the pan servo "
                        "(pin D9) turns the camera left and the target moves right in the "
                        "picture, and raising the tilt servo's (pin D10) turns it down and the "
                        "target moves up, with a 60 degree field of view; with the target in "
                        "view, ./orvisto-follow --calibrate learns the mount's wiring"},
        CalibrationCase{"good",
                        "# orvisto-follow calibration\nswapped yes\npan_sign -1\ntilt_sign 1\n"
                        "degrees_per_pixel 0.1034\n",
                        "ok",
                        ": pan and tilt swapped, pan_sign -1, tilt_sign 1, 0.1034 degree a pixel"},
        CalibrationCase{"bad_word",
                        "swapped maybe\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n",
                        "problem", "swapped is \"maybe\", not yes or no"},
        CalibrationCase{"incomplete", "swapped no\npan_sign 1\n", "problem", "no tilt_sign"}),
    [](const testing::TestParamInfo<CalibrationCase>& info) {
        return std::string(info.param.name);
    });

// What stands where orvisto-follow --publish is to make its socket.
enum class AtThePath { nothing, file, stale_socket };

struct PublishCase {
    const char* name;
    const char* path;  // in the run folder
    mode_t folder_mode;
    AtThePath there;
    const char* result;
    std::string says;  // "@" stands for the path
};
void PrintTo(const PublishCase& c, std::ostream* out) { *out << c.name; }

class DoctorFollowPublish : public testing::TestWithParam<PublishCase> {};

// A socket that no program listens on any more, as a run that ended left it.
void leave_stale_socket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    close(fd);
}

// The socket's check comes last, after the follower's own, and says whether
// the follower can make its socket there; without a display or a board the
// other checks have their problems, which do not matter here.
TEST_P(DoctorFollowPublish, SaysWhetherTheFollowerCanMakeItsSocket)
{
    const PublishCase& c = GetParam();
    const support::RunDir dir;
    const std::string path = dir.file(c.path);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (c.folder_mode) std::filesystem::create_directory(folder);
    if (c.there == AtThePath::file) std::ofstream(path) << "not a socket\n";
    if (c.there == AtThePath::stale_socket) leave_stale_socket(path);
    if (c.folder_mode) chmod(folder.c_str(), c.folder_mode);
    std::vector<std::string> argv = doctor::bound_by_file_modes();
    argv.insert(argv.end(), {build_path("orvisto-doctor"), "--follow", "--board",
                             dir.file("no-board"), "--publish", path});
    support::ProcessOptions o;
    o.cwd = dir.path();
    o.unset = {"DISPLAY"};
    const support::ProcessResult r = support::run(argv, o, 60);
    if (c.folder_mode) chmod(folder.c_str(), 0755);
    expect_well_formed(r);
    const std::vector<std::string> names = doctor::check_names(r.out);
    ASSERT_FALSE(names.empty()) << r.out;
    EXPECT_EQ(names.back(), "publish socket") << r.out;
    EXPECT_EQ(doctor::results_of(r.out).back(), (doctor::CheckResult{"publish socket", c.result}))
        << r.out;
    std::string says = c.says;
    says.replace(says.find('@'), 1, path);
    EXPECT_NE(line_with(r.out, c.result, says), "") << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DoctorFollowPublish,
    testing::Values(
        PublishCase{"writable_folder", "follow.sock", 0, AtThePath::nothing, "ok",
                    "orvisto-follow can make its socket @ in "},
        PublishCase{"missing_folder", "gone/follow.sock", 0, AtThePath::nothing, "problem",
                    "orvisto-follow cannot make its socket @: the folder "},
        PublishCase{"read_only_folder", "ro/follow.sock", 0555, AtThePath::nothing, "problem",
                    "orvisto-follow cannot make its socket @: no entry can be made in "},
        PublishCase{"regular_file", "follow.sock", 0, AtThePath::file, "problem",
                    "@ is a file, not a socket, and orvisto-follow will not replace it"},
        PublishCase{"stale_socket", "follow.sock", 0, AtThePath::stale_socket, "ok",
                    "@ is a socket left by an earlier run, which orvisto-follow replaces"}),
    [](const testing::TestParamInfo<PublishCase>& info) { return std::string(info.param.name); });

// What the follower sends a board: angles to the twentieth of a degree,
// whole degrees, or nothing at all.
enum class Sends { fractions, whole_degrees, nothing };

struct AnswerCase {
    const char* name;
    std::string before;  // waiting on the port when it opens
    std::string answer;  // to the first "?"
    Sends sends;
    // "@" for the port. The follower's line on stdout when it sends; when it
    // does not, the answer in words that begins its line on stderr.
    std::string follower;
    const char* kind;    // the doctor's finding on the answer
    std::string doctor;  // and its words
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// A board that is not this build's, or in a version it does not know: both
// name it in the same words, and both advise the flash.
AnswerCase refused(const char* name, const std::string& answer, const std::string& reading)
{
    return {name, "", answer, Sends::nothing, reading, "problem", reading + ": flash "};
}

// This build's firmware, however late its line comes.
AnswerCase ours(const char* name, const std::string& before, const std::string& answer)
{
    return {name,
            before,
            answer,
            Sends::fractions,
            "board: @ answers \"" BOARD_FIRMWARE_NAME " " BOARD_FIRMWARE_VERSION "\"\n",
            "ok",
            "the board runs " BOARD_FIRMWARE_NAME " version " BOARD_FIRMWARE_VERSION};
}

class FollowerAndDoctorOnABoard : public DoctorFollow,
                                  public testing::WithParamInterface<AnswerCase> {};

// The webcam's picture: a yellow target a quarter of the frame right of
// centre, which the follower keeps turning toward.
std::string target_picture(const support::RunDir& dir)
{
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
    cv::circle(picture, {480, 240}, 30, cv::Scalar(0, 255, 255), cv::FILLED);
    const std::string path = dir.file("target.png");
    cv::imwrite(path, picture);
    return path;
}

// The lines a board received after its query, and how many had a fraction.
struct Received {
    int lines = 0, fractions = 0;
};
Received lines_after_the_query(const std::string& bytes)
{
    Received r;
    std::istringstream in(bytes.rfind("?\n", 0) == 0 ? bytes.substr(2) : bytes);
    for (std::string line; std::getline(in, line);) {
        ++r.lines;
        if (line.find('.') != std::string::npos) ++r.fractions;
    }
    return r;
}

// Whatever the board answers, the follower and orvisto-doctor --follow name
// it alike. The follower refuses a stranger or a version this build does
// not know, sending it nothing; it sends fractions of a degree to this
// build's firmware, however late its line comes after empty ones; whole
// degrees to an older one of ours, which the doctor notes, and to a board
// that does not answer.
TEST_P(FollowerAndDoctorOnABoard, NameTheSameAnswer)
{
    const AnswerCase& c = GetParam();
    // A board each, which answers the first query only.
    doctor::HostileBoard board(c.before, c.answer), doctors_board(c.before, c.answer);
    const auto named = [&](std::string text, const std::string& port) {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, port);
        return text;
    };

    // The camera's lock is not what this is about: the follower starts
    // without its settling second, beside the doctor on a board of its own.
    support::Process follower({build_path("orvisto-webcam"), "--layout", "desktop", "--picture",
                               target_picture(dir_), "--", build_path("orvisto-follow"),
                               "--no-window", "--no-lock", "--board", board.path()},
                              options());
    const auto doctor = start({"--board", doctors_board.path()});
    if (c.sends != Sends::nothing) {
        const std::string says = named(c.follower, board.path());
        EXPECT_TRUE(
            support::eventually([&] { return follower.out().find(says) != std::string::npos; }, 30))
            << follower.out() << follower.err();
        // The target turned toward: a fraction soon, or whole messages.
        EXPECT_TRUE(support::eventually(
            [&] {
                const Received r = lines_after_the_query(board.received());
                return r.fractions > 0 || r.lines >= 8;
            },
            30))
            << board.received();
        kill(follower.pid(), SIGTERM);
        EXPECT_EQ(follower.wait(20).status, 0);
        EXPECT_EQ(lines_after_the_query(board.received()).fractions > 0,
                  c.sends == Sends::fractions)
            << board.received();
    } else {
        const support::ProcessResult r = follower.wait(30);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("orvisto-follow: " + named(c.follower, board.path()) + ": flash ", 0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find("orvisto flash-board " + board.path() + "; nothing sent to it\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(board.received(), "?\n") << "sent to a board that is not this build's";
    }

    const support::ProcessResult r = finished(*doctor);
    EXPECT_NE(line_with(r.out, c.kind, named(c.doctor, doctors_board.path())), "") << r.out;
}

// Version 3 is ours, older, and takes whole degrees; older still this
// build does not know.
const std::string kOlderVersion = std::to_string(std::stoi(BOARD_FIRMWARE_VERSION) - 1);
const std::string kUnknownOlderVersion = std::to_string(std::stoi(BOARD_FIRMWARE_VERSION) - 2);
const std::string kOlderInWords = "the board runs orvisto-board version " + kOlderVersion
                                  + ", older than this Orvisto's " BOARD_FIRMWARE_VERSION
                                    ": it takes whole degrees only";

INSTANTIATE_TEST_SUITE_P(
    Answers, FollowerAndDoctorOnABoard,
    testing::Values(
        refused("garbage_at_once", "\x05garbage\n",
                "@ answers \"\\x05garbage\", which is not Orvisto's firmware"),
        refused("echoed_query", "?\n", "@ answers \"?\", which is not Orvisto's firmware"),
        refused("quote_and_backslash", "say \"hi\\\"\n",
                "@ answers \"say \\\"hi\\\\\\\"\", which is not Orvisto's firmware"),
        refused("unknown_older_version", "orvisto-board " + kUnknownOlderVersion + "\n",
                "the board runs orvisto-board version " + kUnknownOlderVersion
                    + ", and this Orvisto is built for version " BOARD_FIRMWARE_VERSION),
        AnswerCase{"older_version", "", "orvisto-board " + kOlderVersion + "\n",
                   Sends::whole_degrees,
                   "board: " + kOlderInWords + "; orvisto flash-board @ brings it up to date\n",
                   "note", kOlderInWords + "; flash it with "},
        AnswerCase{"no_answer", "", "", Sends::whole_degrees,
                   "board: no answer from @ to \"?\" within 2.5 s; sending anyway\n", "problem",
                   "no answer on @ to the query \"?\""},
        ours("empty_line_first", "", "\n" BOARD_ANSWER),
        ours("empty_crlf_line_first", "", "\r\n" BOARD_ANSWER),
        ours("chatter_waiting_on_the_port", "boot: 57600\r\n", BOARD_ANSWER)),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

}  // namespace

// Told --whole-degrees, the follower sends this build's firmware whole
// degrees too, as it would an older board: the bench runs the two side by
// side.
TEST_F(DoctorFollow, WholeDegreesToABoardThatTakesFractionsWhenAsked)
{
    doctor::HostileBoard board("", BOARD_ANSWER);
    support::Process follower({build_path("orvisto-webcam"), "--layout", "desktop", "--picture",
                               target_picture(dir_), "--", build_path("orvisto-follow"),
                               "--no-window", "--no-lock", "--whole-degrees", "--board",
                               board.path()},
                              options());
    EXPECT_TRUE(
        support::eventually([&] { return lines_after_the_query(board.received()).lines >= 8; }, 30))
        << board.received() << follower.err();
    kill(follower.pid(), SIGTERM);
    EXPECT_EQ(follower.wait(20).status, 0);
    EXPECT_EQ(lines_after_the_query(board.received()).fractions, 0) << board.received();
}
