// A program that ends right after reading the mount's camera, many times
// over, having released it or while it still streams: the emulation's
// capture ends with the stream, or before exit's teardown, so the program's
// exit is never disturbed (a driver's capture never runs in the user's
// process). And a command the desk ends: all of it, however many processes
// it is, before the desk's board goes.
#include <signal.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

constexpr int kRuns = 12;

struct Ending {
    const char* latency_ms;
    bool released;  // else it exits while streaming
};
void PrintTo(const Ending& e, std::ostream* os)
{
    *os << e.latency_ms << " ms, " << (e.released ? "released" : "streaming");
}

class DeskExit : public testing::TestWithParam<Ending> {};

TEST_P(DeskExit, IsNeverDisturbedByACapture)
{
    const Ending e = GetParam();
    std::vector<std::string> argv{support::build_path("orvisto-desk"),
                                  "--board",
                                  "virtual",
                                  "--latency",
                                  e.latency_ms,
                                  "--",
                                  WEBCAM_EXIT_PROBE,
                                  "2",
                                  "3"};
    if (!e.released) argv.push_back("streaming");
    // Side by side: each desk has its own webcam and board.
    const std::vector<support::ProcessResult> results =
        support::run_side_by_side(argv, std::vector<support::ProcessOptions>(kRuns), 60);
    for (int run = 0; run < kRuns; ++run) {
        const support::ProcessResult& r = results[run];
        ASSERT_EQ(r.status, 0) << "run " << run << ", signal " << r.signal << ": " << r.err;
        if (!e.released) continue;
        // The capture thread has ended; the worker threads it started stay.
        int reading = 0, released = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "capture threads reading=%d released=%d", &reading,
                              &released),
                  2)
            << r.out;
        ASSERT_EQ(reading - released, 1) << "run " << run << ": " << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, DeskExit,
                         testing::Values(Ending{"0", true}, Ending{"100", true}, Ending{"0", false},
                                         Ending{"100", false}),
                         [](const testing::TestParamInfo<Ending>& p) {
                             return std::string("ms_") + p.param.latency_ms
                                    + (p.param.released ? "_released" : "_streaming");
                         });

// A program behind a shell that takes its time over SIGTERM, and says when
// it has started and when it has cleaned up.
const char kCleansUp[] = "sh -c 'trap \"sleep 0.3; echo cleaned; exit 0\" TERM; echo started; i=0;"
                         " while [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done'";

// A shell function: whether process $1 has its SIGTERM trap set, from the
// caught signals' mask the kernel shows.
const char kUntilTrapped[] =
    "trapped() { mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$1/status);"
    " [ $((0x${mask:-0} & 0x4000)) -ne 0 ]; }; ";

// What ends the command: --duration, SIGTERM to the desk once the command
// has started, or the command's own end.
enum class Ender { duration, signal, itself };

struct End {
    const char* name;
    std::string script;  // for sh -c
    Ender ender;
    int status;       // the desk's
    const char* out;  // on the desk's standard output, or null
    const char* err;  // on its standard error, or null
};
void PrintTo(const End& e, std::ostream* os) { *os << e.name; }

class DeskEnd : public testing::TestWithParam<End> {};

TEST_P(DeskEnd, EndsTheWholeCommandFirst)
{
    const End& e = GetParam();
    std::vector<std::string> argv{support::build_path("orvisto-desk"), "--board", "virtual"};
    // Long enough for the shell to have set its traps, sanitized and on a
    // busy machine.
    if (e.ender == Ender::duration) argv.insert(argv.end(), {"--duration", "2"});
    argv.insert(argv.end(), {"--", "/bin/sh", "-c", e.script});
    support::Process desk(argv);
    if (e.ender == Ender::signal) {
        ASSERT_TRUE(support::eventually(
            [&] { return desk.out().find("started") != std::string::npos; }, 30))
            << desk.err();
        kill(desk.pid(), SIGTERM);
    }
    const support::ProcessResult r = desk.wait(30);
    ASSERT_FALSE(r.timed_out) << r.err;
    EXPECT_EQ(r.status, e.status) << r.err;
    if (e.out) {
        EXPECT_NE(r.out.find(e.out), std::string::npos) << r.out;
    }
    if (e.err) {
        EXPECT_NE(r.err.find(e.err), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeskEnd,
    testing::Values(End{"ignoring_sigterm", "trap '' TERM; echo started; sleep 60", Ender::duration,
                        128 + SIGKILL, nullptr,
                        "orvisto-desk: /bin/sh did not end within 2 s of SIGTERM; killed\n"},
                    End{"behind_a_shell_at_its_duration", std::string(kCleansUp) + "; true",
                        Ender::duration, 128 + SIGTERM, "cleaned\n", nullptr},
                    End{"behind_a_shell_signalled", std::string(kCleansUp) + "; true",
                        Ender::signal, 128 + SIGTERM, "cleaned\n", nullptr},
                    End{"leaving_a_process_behind",
                        std::string(kUntilTrapped) + kCleansUp
                            + " & until trapped $!; do sleep 0.01; done; exit 0",
                        Ender::itself, 0, "cleaned\n", nullptr}),
    [](const testing::TestParamInfo<End>& p) { return std::string(p.param.name); });

}  // namespace
