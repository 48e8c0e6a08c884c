// orvisto-doctor over stand-ins for what a desk has: emulated webcams, the
// simulated board with and without the udev rule, and ports that are wrong
// in the ways users meet.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/doctor/doctor_output.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

using doctor::expect_well_formed;
using doctor::line_with;
using support::build_path;

// orvisto-board-sim on a port of its own, linked at `link`.
class BoardSim {
public:
    // Returns once the port can be used: first the link must exist, then the simulator must have
    // printed a full line. A wait that fails is recorded with the simulator's standard error, but
    // does not stop the test, as a constructor cannot return from a fatal assertion.
    BoardSim(const std::string& link, bool udev_rule)
    {
        std::vector<std::string> argv{build_path("orvisto-board-sim"), "--link", link};
        if (!udev_rule) argv.push_back("--without-udev-rule");
        process_ = std::make_unique<support::Process>(argv);
        EXPECT_TRUE(support::eventually([&] { return access(link.c_str(), F_OK) == 0; }))
            << process_->err();
        // The rule has run once the simulator says where its port is.
        EXPECT_TRUE(support::eventually([&] {
            return process_->out().find('\n') != std::string::npos;
        })) << process_->err();
    }

private:
    // Held by pointer, since the arguments are put together in the constructor's body before the
    // process can start.
    std::unique_ptr<support::Process> process_;
};

// Gives each test a display and a run folder of its own. start() launches the doctor inside
// orvisto-webcam and finished() waits for it and checks the form of its output; run() does both,
// while a test that wants several doctors at once calls the two apart.
class Doctor : public ::testing::Test {
protected:
    // The doctor from a run folder, on this test's display, with the
    // machine's cameras those of the emulated `layout`.
    support::ProcessResult run(const std::string& board, const std::string& layout = "laptop",
                               const std::vector<std::string>& as_user = {})
    {
        // The process start() returns is a temporary that lasts to the end of this statement, so
        // it is still there while finished() waits on it.
        return finished(*start(board, dir_, layout, as_user));
    }
    // The same, started from `run_folder` and not waited for.
    std::unique_ptr<support::Process> start(const std::string& board,
                                            const support::RunDir& run_folder,
                                            const std::string& layout = "laptop",
                                            const std::vector<std::string>& as_user = {})
    {
        // The user's prefix comes first, so that it applies to orvisto-webcam and, through it, to
        // the doctor after the "--".
        std::vector<std::string> argv = as_user;
        for (const std::string& a :
             {build_path("orvisto-webcam"), std::string("--layout"), layout, std::string("--"),
              build_path("orvisto-doctor"), std::string("--board"), board})
            argv.push_back(a);
        return std::make_unique<support::Process>(argv, display_.options(run_folder.path()));
    }
    static support::ProcessResult finished(support::Process& doctor)
    {
        support::ProcessResult r = doctor.wait(60);
        expect_well_formed(r);
        return r;
    }

    // Both outlive the locals of a test's body, so a BoardSim is gone before the folder that holds
    // its link.
    support::XvfbDisplay display_;
    support::RunDir dir_;
};

TEST_F(Doctor, AHealthyDeskHasNoProblem)
{
    const std::string port = dir_.file("board");
    const BoardSim board(port, true);
    const support::ProcessResult r = run(port);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(line_with(r.out, "ok", "display"), "") << r.out;
    EXPECT_NE(line_with(r.out, "ok", "\"Stock SFML\" and its three assets"), "") << r.out;
    // Fails as well when there is no such note, since nothing is found in the empty line that
    // comes back.
    EXPECT_NE(line_with(r.out, "note", "/dev/video1 (").find("metadata only"), std::string::npos)
        << r.out;
    EXPECT_NE(line_with(r.out, "ok", "Orvisto's camera 1 is /dev/video2"), "") << r.out;
    EXPECT_NE(line_with(r.out, "ok", "/dev/video2 gives 640x480 frames"), "") << r.out;
    EXPECT_NE(line_with(r.out, "note", "orvisto-tune --lock"), "") << r.out;
    EXPECT_NE(line_with(r.out, "ok", port + " is a serial port that you may open"), "") << r.out;
    EXPECT_NE(line_with(r.out, "ok", "9600 baud with HUPCL off"), "") << r.out;
    EXPECT_NE(line_with(r.out, "ok", "the board runs orvisto-board version"), "") << r.out;
    // With nothing to name, this matches any problem at all.
    EXPECT_EQ(line_with(r.out, "problem", ""), "") << r.out;
    // The tracker's checks, in the order it meets what they check.
    EXPECT_EQ(doctor::check_names(r.out),
              (std::vector<std::string>{"display", "run folder", "cameras", "board", "udev rule"}))
        << r.out;
    // The board is the fourth of the five checks listed above, hence index 3.
    EXPECT_EQ(doctor::results_of(r.out)[3], (doctor::CheckResult{"board", "ok"})) << r.out;
}

// The missing rule shows up three times: in the port's HUPCL setting, in the reset before the
// board answers, and in the check of the rule itself. The first two make the board's result a
// problem, the last the rule's.
TEST_F(Doctor, WithoutTheUdevRuleTheBoardResetsAtEveryOpen)
{
    const std::string port = dir_.file("board");
    const BoardSim board(port, false);
    const support::ProcessResult r = run(port);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(line_with(r.out, "problem", "HUPCL on"), "") << r.out;
    EXPECT_NE(line_with(r.out, "problem", "answered only after a reset"), "") << r.out;
    EXPECT_NE(line_with(r.out, "problem", "the udev rule is not installed"), "") << r.out;
    const std::vector<doctor::CheckResult> results = doctor::results_of(r.out);
    // Fatal, because the lines below index into the results.
    ASSERT_EQ(results.size(), 5u) << r.out;
    EXPECT_EQ(results[3], (doctor::CheckResult{"board", "problem"})) << r.out;
    EXPECT_EQ(results[4], (doctor::CheckResult{"udev rule", "problem"})) << r.out;
}

// Cameras count from 0, so camera 1 is the second, and the desktop layout has only /dev/video0.
// One line must say both what is missing and what is there.
TEST_F(Doctor, ADesktopWithOneCameraHasNoCameraOne)
{
    const std::string port = dir_.file("board");
    const BoardSim board(port, true);
    const support::ProcessResult r = run(port, "desktop");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string line = line_with(r.out, "problem", "second camera (camera 1)");
    EXPECT_NE(line.find("only /dev/video0"), std::string::npos) << r.out;
    // The port is named in no problem, so the failure is not put down to the board.
    EXPECT_EQ(line_with(r.out, "problem", port), "") << r.out;
}

TEST_F(Doctor, SaysWhenAnotherProgramUsesTheCamera)
{
    const std::string port = dir_.file("board");
    // Both programs run under one orvisto-webcam, and so meet on the same emulated camera. The
    // doctor starts only once the holder has written "streaming", or it might get the camera
    // first. Its status is saved before the kill, which would otherwise replace $?, and becomes
    // the shell's own.
    const BoardSim board(port, true);
    // A second program holds camera 1's stream while the doctor runs.
    const std::string script = std::string(WEBCAM_PROBE)
                               + " hold /dev/video2 > hold.out & "
                                 "until grep -q streaming hold.out; do sleep 0.05; done; "
                               + build_path("orvisto-doctor") + " --board " + port
                               + "; status=$?; kill $!; exit $status";
    const support::ProcessResult r =
        support::run({build_path("orvisto-webcam"), "--layout", "laptop", "--", "sh", "-c", script},
                     display_.options(dir_.path()), 60);
    // This run does not go through finished(), so the form is checked here.
    expect_well_formed(r);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(line_with(r.out, "problem",
                        "/dev/video2 gives no frame: is another program using the camera?"),
              "")
        << r.out;
}

// Ports that are not a working board, each with the problem the user sees.
TEST_F(Doctor, NamesWhatIsWrongWithThePort)
{
    // Named like a real port, so that only the kind of file gives it away.
    const std::string regular = dir_.file("ttyACM0");
    std::ofstream(regular) << "\n";
    support::PtyBoard bare;  // a serial port with nothing answering
    {
        // The port gets the speed and HUPCL setting that the doctor calls ok on a healthy desk,
        // which leaves the missing answer as what is wrong with it.
        termios t{};
        const int fd = open(bare.path().c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(fd, &t);
        cfsetspeed(&t, B9600);
        t.c_cflag &= ~HUPCL;
        tcsetattr(fd, TCSANOW, &t);
        close(fd);
    }
    struct Case {
        std::string port, problem;
    };
    // The first path is never created; the other two exist and fail for what they are.
    const Case cases[] = {{dir_.file("nothing-here"), "does not exist"},
                          {regular, "is a regular file, not a serial port"},
                          {bare.path(), "no answer on " + bare.path()}};
    // Side by side, each from a run folder of its own.
    std::vector<std::unique_ptr<support::RunDir>> folders;
    // Declared after the folders and so destroyed before them: no process object outlives the
    // folder its doctor was started from.
    std::vector<std::unique_ptr<support::Process>> doctors;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<support::RunDir>());
        doctors.push_back(start(c.port, *folders.back()));
    }
    // All three are running by now, so waiting for them in turn takes about as long as the
    // slowest, not the sum.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const support::ProcessResult r = finished(*doctors[i]);
        EXPECT_EQ(r.status, 1) << c.port << "\n" << r.out << r.err;
        EXPECT_NE(line_with(r.out, "problem", c.problem), "") << r.out;
        // None of the three may be credited with working firmware.
        EXPECT_EQ(line_with(r.out, "ok", "the board runs"), "") << r.out;
    }
}

// The programs as another user can reach them, whatever the folders that
// hold the build (a home of mode 0700, say): copies in a world-readable
// temporary folder.
class ReachablePrograms {
public:
    // Another user needs to pass through the folder as well as read and run the files, so both get
    // mode 0755. The copies need it set because copy_file carries over the mode of the source,
    // which may be closed to others.
    ReachablePrograms()
    {
        chmod(dir_.path().c_str(), 0755);
        for (const char* program : {"orvisto-webcam", "liborvisto-webcam.so", "orvisto-doctor"}) {
            std::filesystem::copy_file(build_path(program), dir_.file(program));
            chmod(dir_.file(program).c_str(), 0755);
        }
    }
    std::string path(const std::string& program) const { return dir_.file(program); }

private:
    support::RunDir dir_{false};
};

// Runs the doctor as nobody against a port that only its owner may open. Everything else on the
// way, meaning the programs, the run folder and the port's folder, is opened up first, so that the
// refusal comes from the port's own mode.
TEST_F(Doctor, SaysWhyAnOrdinaryUserMayNotOpenThePort)
{
    // Only root may switch to another user with setpriv.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the doctor as another user";
    support::PtyBoard port;
    chmod(port.path().c_str(), 0600);  // the terminal itself, through the link
    // Cuts the path at its last slash to get the folder that holds the link. Were it closed to
    // nobody, the doctor could not reach the port to judge it.
    chmod(port.path().substr(0, port.path().rfind('/')).c_str(), 0755);
    chmod(dir_.path().c_str(), 0755);
    const ReachablePrograms programs;
    // Clearing the groups matters: a supplementary group kept from root could still give access
    // that nobody lacks.
    const support::ProcessResult r =
        support::run({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      programs.path("orvisto-webcam"), "--layout", "laptop", "--",
                      programs.path("orvisto-doctor"), "--board", port.path()},
                     display_.options(dir_.path()), 60);
    expect_well_formed(r);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string line = line_with(r.out, "problem", "you may not open " + port.path());
    EXPECT_NE(line.find("nobody is not in it"), std::string::npos) << r.out;
}

// Needs no display, camera or board: both the help and the mistakes end the program before a check
// runs.
TEST(DoctorCommandLine, HelpNamesTheOptionsAndAMistakeIsNamedOverTheUsage)
{
    const support::ProcessResult help =
        support::run({build_path("orvisto-doctor"), "--help"}, {}, 10);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  --board PATH  check this port instead of /dev/ttyACM0\n"),
              std::string::npos)
        << help.out;
    const struct {
        std::vector<std::string> args;
        const char* said;  // the first line on standard error
    } mistakes[] = {
        {{"--bored", "x"}, "orvisto-doctor: unknown option --bored\n"},
        {{"--board"}, "orvisto-doctor: --board needs a value\n"},
    };
    // Status 2 sets a wrong command line apart from the 1 that means a problem was found. The
    // message must open standard error with the usage straight after it, and standard output stays
    // empty.
    for (const auto& mistake : mistakes) {
        std::vector<std::string> argv{build_path("orvisto-doctor")};
        argv.insert(argv.end(), mistake.args.begin(), mistake.args.end());
        const support::ProcessResult r = support::run(argv, {}, 10);
        EXPECT_EQ(r.status, 2) << mistake.said;
        EXPECT_EQ(r.out, "") << "no check ran";
        EXPECT_EQ(r.err.rfind(std::string(mistake.said) + "usage: ", 0), 0u) << r.err;
    }
}

}  // namespace
