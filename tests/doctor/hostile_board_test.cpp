// orvisto-doctor against boards that answer what Orvisto's firmware does
// not, on a real pseudo-terminal: the bytes reach the user escaped and cut,
// a stranger's version is named, an older board of ours is noted, and the port is left as it was
// found, also when the doctor is stopped in the middle of its query.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Board/board_version.h"
#include "tests/doctor/doctor_output.h"
#include "tests/doctor/hostile_board.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

using doctor::line_with;

const std::string kOtherVersion = std::to_string(std::stoi(BOARD_FIRMWARE_VERSION) + 1);
const std::string kOlderVersion = std::to_string(std::stoi(BOARD_FIRMWARE_VERSION) - 1);

// One scripted board and the line the doctor must print about it. kind is the tag of that line,
// and any kind but "ok" also turns on the failure checks in the test body. With flood set the
// board never sends answer, so that case leaves it empty.
struct AnswerCase {
    const char* name;
    std::string before, answer;
    bool flood;
    const char* kind;
    std::string expected;  // in the board's line
};

class DoctorOnAHostileBoard : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DoctorOnAHostileBoard, SaysWhatCameEscapedAndCut)
{
    const AnswerCase& c = GetParam();
    const support::RunDir dir;
    const doctor::HostileBoard board(c.before, c.answer, c.flood);
    const support::ProcessResult r = doctor::run_doctor(board.path(), dir.path());
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(line_with(r.out, c.kind, c.expected), "") << r.out << r.err;
    const std::string kind = c.kind;
    if (kind != "ok") {
        EXPECT_EQ(line_with(r.out, "ok", "the board runs"), "") << r.out;
    }
    if (kind == "problem") {
        EXPECT_EQ(r.status, 1);
    }
    // An older board of ours is a note, not a problem.
    if (kind == "note") {
        EXPECT_EQ(line_with(r.out, "problem", "the board runs"), "") << r.out;
    }
    // Nothing from the board works the user's terminal, and no line floods it.
    for (const char control : {'\x1b', '\r', '\0', '\x07'})
        EXPECT_EQ(r.out.find(control), std::string::npos) << static_cast<int>(control) << "\n"
                                                          << r.out;
    for (const std::string& line : doctor::lines_of(r.out)) EXPECT_LE(line.size(), 400u) << line;
}

// 1 << 20 is 1048576, the byte count megabyte_line expects in the message; the line end added
// there is not part of that count.
const std::string kMegabyte(1 << 20, 'A');

INSTANTIATE_TEST_SUITE_P(
    Answers, DoctorOnAHostileBoard,
    ::testing::Values(
        AnswerCase{"other_version", "", "orvisto-board " + kOtherVersion + "\n", false, "problem",
                   "the board runs orvisto-board version " + kOtherVersion
                       + ", and this Orvisto is built for version " BOARD_FIRMWARE_VERSION
                         ": flash the board with scripts/flash-board /tmp/"},
        AnswerCase{"older_orvisto_board", "", "orvisto-board " + kOlderVersion + "\n", false,
                   "note",
                   "the board runs orvisto-board version " + kOlderVersion
                       + ", older than this Orvisto's " BOARD_FIRMWARE_VERSION
                         ": it takes whole degrees only; flash it with scripts/flash-board /tmp/"},
        AnswerCase{"negative", "", "orvisto-board -1\n", false, "problem",
                   "answers \"orvisto-board -1\", which is not Orvisto's firmware"},
        AnswerCase{"too_long_a_number", "", "orvisto-board 99999999999999999999999999\n", false,
                   "problem", "answers \"orvisto-board 99999999999999999999999999\", which is not"},
        AnswerCase{"decimal", "", "orvisto-board 3.0\n", false, "problem",
                   "answers \"orvisto-board 3.0\", which is not"},
        AnswerCase{"words_after", "", "orvisto-board " BOARD_FIRMWARE_VERSION " extra\n", false,
                   "problem",
                   "answers \"orvisto-board " BOARD_FIRMWARE_VERSION " extra\", which is not"},
        AnswerCase{"nul_inside", "",
                   std::string("orvisto-board " BOARD_FIRMWARE_VERSION "\0x\n", 18), false,
                   "problem",
                   "answers \"orvisto-board " BOARD_FIRMWARE_VERSION "\\0x\", which is not"},
        AnswerCase{
            "escape_sequences", "",
            "\x1b[2J\x1b]0;title\x07orvisto-board " BOARD_FIRMWARE_VERSION "\n", false, "problem",
            "answers \"\\x1b[2J\\x1b]0;title\\x07orvisto-board " BOARD_FIRMWARE_VERSION "\""},
        AnswerCase{"carriage_return", "", "junk\rok: everything fine\n", false, "problem",
                   "answers \"junk\\rok: everything fine\", which is not"},
        AnswerCase{"megabyte_line", "", kMegabyte + "\n", false, "problem",
                   "answers \"" + std::string(40, 'A') + "\"... (1048576 bytes), which is not"},
        AnswerCase{"empty_line_first", "", "\r\n\norvisto-board " BOARD_FIRMWARE_VERSION "\n",
                   false, "ok", "the board runs orvisto-board version " BOARD_FIRMWARE_VERSION},
        AnswerCase{"chatter_waiting_on_the_port", "boot: 57600\r\norvisto-board 1\r\n",
                   "orvisto-board " BOARD_FIRMWARE_VERSION "\n", false, "ok",
                   "the board runs orvisto-board version " BOARD_FIRMWARE_VERSION},
        AnswerCase{"no_line_end", "", "orvisto-board " BOARD_FIRMWARE_VERSION, false, "problem",
                   "sent 15 bytes but no whole line in answer to the query \"?\": "
                   "\"orvisto-board " BOARD_FIRMWARE_VERSION "\";"},
        AnswerCase{"flood", "", "", true, "problem",
                   "bytes but no whole line in answer to the query \"?\": \"xxxxxxxxxx"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Compares field by field, since memcmp would also take in any padding bytes. The speeds go
// through their accessors, as POSIX leaves open where termios keeps them.
bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
           && a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc)
           && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

termios settings_of(const std::string& port)
{
    termios t{};
    // O_NOCTTY keeps the port from becoming the test's controlling terminal, and O_NONBLOCK lets
    // the open return without waiting for a carrier.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &t);
    close(fd);
    return t;
}

// The parameter is the number of the signal sent to the doctor.
class DoctorStopped : public ::testing::TestWithParam<int> {};

// Ctrl-C or a supervisor's SIGTERM while the doctor waits for the answer:
// the port gets its settings back, and the doctor ends of that signal.
TEST_P(DoctorStopped, InItsQueryLeavesThePortAsItWas)
{
    const int signal = GetParam();
    const support::RunDir dir;
    support::PtyBoard board;  // a port where nothing answers
    doctor::set_like_a_fresh_port(board.path());
    // Taken after the port is set up and before the doctor starts, so it is the state that must
    // come back.
    const termios before = settings_of(board.path());
    support::ProcessOptions options;
    options.cwd = dir.path();
    options.unset = {"DISPLAY"};
    support::Process doctor({support::build_path("orvisto-doctor"), "--board", board.path()},
                            options);
    // The query goes out once the port is raw.
    ASSERT_NE(board.read_lines(1, 30).find("?\n"), std::string::npos) << doctor.out();
    // The query has been read and nothing will answer it, so the signal lands while the doctor
    // waits with the port changed. Sent sooner, it could end the doctor before it touched the
    // port, and the comparison below would pass without testing the restore.
    kill(doctor.pid(), signal);
    const support::ProcessResult r = doctor.wait(20);
    // The doctor must die of the signal itself, not exit with a status of its own, so that a shell
    // or supervisor sees that it was interrupted.
    EXPECT_EQ(r.signal, signal) << r.out << r.err;
    EXPECT_TRUE(same_settings(before, settings_of(board.path()))) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, DoctorStopped, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// A doctor started with SIGINT ignored (a background job of a script) is
// not ended by a Ctrl-C meant for the job in front: it finishes its query.
TEST(DoctorStoppedWhileIgnoringSigint, FinishesItsQuery)
{
    const support::RunDir dir;
    support::PtyBoard board;
    doctor::set_like_a_fresh_port(board.path());
    support::ProcessOptions options;
    options.cwd = dir.path();
    options.unset = {"DISPLAY"};
    // An ignored signal stays ignored across exec, so the doctor starts with SIGINT ignored. exec
    // also keeps the process id, so the kill below reaches the doctor and not a shell around it.
    // The two arguments after the script become $0 and $1.
    support::Process doctor({"sh", "-c", "trap '' INT; exec \"$0\" --board \"$1\"",
                             support::build_path("orvisto-doctor"), board.path()},
                            options);
    ASSERT_NE(board.read_lines(1, 30).find("?\n"), std::string::npos) << doctor.out();
    kill(doctor.pid(), SIGINT);
    const support::ProcessResult r = doctor.wait(20);
    EXPECT_EQ(r.signal, 0) << r.out << r.err;
    // This line shows that the doctor waited its query out after the signal, where a clean but
    // early exit would also give signal 0.
    EXPECT_NE(line_with(r.out, "problem", "no answer on " + board.path()), "") << r.out;
}

}  // namespace
