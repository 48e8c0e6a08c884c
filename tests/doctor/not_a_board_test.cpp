// What orvisto-doctor says of paths that are no board: it calls a path a
// serial port only when it is a terminal, never queries the user's own
// terminal, and gives the advice to remove a file only where the tracker
// would write to it.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/doctor/doctor_output.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

using doctor::line_with;

struct PathCase {
    const char* name;
    // Makes the path in the test's folder (or names one), and returns it.
    std::function<std::string(const support::RunDir&)> make;
    std::string problem;
    std::vector<std::string> never;  // words that must not appear
};

class DoctorOnAPathThatIsNoBoard : public ::testing::TestWithParam<PathCase> {};

TEST_P(DoctorOnAPathThatIsNoBoard, SaysWhatItIs)
{
    const PathCase& c = GetParam();
    const support::RunDir dir;
    const std::string path = c.make(dir);
    const support::ProcessResult r = doctor::run_doctor(path, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(line_with(r.out, "problem", c.problem), "") << r.out << r.err;
    for (const std::string& word : c.never) EXPECT_EQ(r.out.find(word), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DoctorOnAPathThatIsNoBoard,
    ::testing::Values(PathCase{"dev_null",
                               [](const support::RunDir&) { return std::string("/dev/null"); },
                               "/dev/null is a device but not a terminal",
                               {"serial port that you may open", "is also open in"}},
                      PathCase{"folder",
                               [](const support::RunDir& d) {
                                   mkdir(d.file("ttyACM0").c_str(), 0755);
                                   return d.file("ttyACM0");
                               },
                               "ttyACM0 is a folder, not a serial port",
                               {"sudo rm"}},
                      PathCase{"fifo",
                               [](const support::RunDir& d) {
                                   mkfifo(d.file("ttyACM0").c_str(), 0644);
                                   return d.file("ttyACM0");
                               },
                               "ttyACM0 is a FIFO, not a serial port",
                               {"sudo rm"}},
                      PathCase{"regular_file",
                               [](const support::RunDir& d) {
                                   std::ofstream(d.file("ttyACM0")) << "60\n100\n";
                                   return d.file("ttyACM0");
                               },
                               "ttyACM0 is a regular file, not a serial port",
                               {"sudo rm"}},
                      PathCase{"name_with_controls",
                               [](const support::RunDir& d) { return d.file("board\x1b[2J\r"); },
                               "board\\x1b[2J\\r does not exist",
                               {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A regular file where the tracker writes, as `echo > /dev/ttyACM0` leaves
// one while the board is out: the advice is to remove it. The file is made
// in a /dev of the doctor's own (a mount namespace), not in the machine's.
TEST(DoctorOnTheTrackersPort, AdvisesToRemoveAFileStandingThere)
{
    const support::RunDir dir;
    std::vector<std::string> argv{"unshare", "--mount"};
    if (geteuid() != 0) argv.push_back("--map-root-user");
    for (const std::string& a :
         {std::string("sh"), std::string("-c"),
          std::string("mount -t tmpfs tmpfs /dev && echo > /dev/ttyACM0 && exec \"$0\" --board "
                      "/dev/ttyACM0"),
          support::build_path("orvisto-doctor")})
        argv.push_back(a);
    support::ProcessOptions options;
    options.cwd = dir.path();
    options.unset = {"DISPLAY"};
    const support::ProcessResult r = support::run(argv, options, 60);
    if (r.out.empty()) GTEST_SKIP() << "no /dev of the test's own here: " << r.err;
    EXPECT_NE(line_with(r.out, "problem",
                        "/dev/ttyACM0 is a regular file, not a serial port: "
                        "remove it (sudo rm /dev/ttyACM0)"),
              "")
        << r.out;
}

struct TerminalCase {
    const char* name;
    // Runs the doctor ($0) with the terminal $1; setsid gives it a session.
    std::string script;
    bool own_session;
    std::string problem;
};

class DoctorOnTheUsersTerminal : public ::testing::TestWithParam<TerminalCase> {};

// The query must not go to the user's terminal: refused before any byte.
TEST_P(DoctorOnTheUsersTerminal, RefusesIt)
{
    const TerminalCase& c = GetParam();
    const support::RunDir dir;
    support::PtyBoard terminal;
    std::vector<std::string> argv;
    if (c.own_session) argv = {"setsid", "--wait"};
    for (const std::string& a : {std::string("sh"), std::string("-c"), c.script,
                                 support::build_path("orvisto-doctor"), terminal.path()})
        argv.push_back(a);
    support::ProcessOptions options;
    options.cwd = dir.path();
    options.unset = {"DISPLAY"};
    const support::ProcessResult r = support::run(argv, options, 60);
    doctor::expect_well_formed(r);
    EXPECT_NE(line_with(r.out, "problem", c.problem + " is the terminal this doctor runs in"), "")
        << r.out << r.err;
    EXPECT_EQ(terminal.read_now(), "") << "the doctor wrote to the user's terminal";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, DoctorOnTheUsersTerminal,
    ::testing::Values(
        // Opened by the session's leader, the terminal becomes the controlling one.
        TerminalCase{"dev_tty", "exec 3<\"$1\"; exec \"$0\" --board /dev/tty 3<&-", true,
                     "/dev/tty"},
        TerminalCase{"controlling_terminal", "exec 3<\"$1\"; exec \"$0\" --board \"$1\" 3<&-", true,
                     "/ttyACM0"},
        TerminalCase{"standard_error", "exec \"$0\" --board \"$1\" 2>\"$1\"", false, "/ttyACM0"}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
