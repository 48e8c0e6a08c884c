// SIGINT and SIGTERM as supervisors and people send them, to orvisto-sim
// under Xvfb.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "tests/support/pty.h"
#include "tests/support/sim_run.h"

namespace {

void pause_s(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class SignalBurstRun : public testing::TestWithParam<int> {};

// `timeout`, when its time is up or when it is itself signalled, sends the
// signal to its child and then to its process group, which holds the child:
// two signals within microseconds, or a little more apart when the
// supervisor is slow. Either way one request to close.
TEST_P(SignalBurstRun, CountsAsOneRequestToClose)
{
    const int signal = GetParam();
    // Back to back the second one lands after the first was taken in only
    // some runs: several of them, and a few with a short gap, where it does
    // every time.
    for (const double gap_s : {0.0, 0.0, 0.0, 0.0, 0.001, 0.02}) {
        SimRun run;
        ASSERT_NE(run.start({"--target", "still"}), 0u);
        // Its first iteration on the screen: the loop runs.
        ASSERT_FALSE(run.first_display().empty());
        const pid_t pid = run.sim->pid();
        kill(pid, signal);
        if (gap_s > 0) pause_s(gap_s);
        kill(-pid, signal);
        const support::ProcessResult r = run.sim->wait(30);
        EXPECT_EQ(r.signal, 0) << strsignal(r.signal) << " after a gap of " << gap_s << " s";
        EXPECT_EQ(r.status, 0) << "after a gap of " << gap_s << " s\n" << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, SignalBurstRun, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

// Who insists: a person pressing Ctrl-C again, which the terminal sends to
// the foreground process group, or one running kill twice.
struct Insisting {
    const char* name;
    int signal;
    bool to_group;
};

void PrintTo(const Insisting& i, std::ostream* os) { *os << i.name; }

class InsistingSignal : public testing::TestWithParam<Insisting> {};

TEST_P(InsistingSignal, SecondSignalWellAfterTheFirstEndsAStuckRunAtOnce)
{
    const Insisting who = GetParam();
    SimRun run;
    support::PtyBoard board;
    const cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(90, 60, 30));
    ASSERT_NE(run.start({"--track", "--board", board.path(), "--camera",
                         write_sequence(run.dir, picture, 500)}),
              0u);
    // Two pairs came: the loop runs, sending one pair per iteration.
    ASSERT_GE(board.read_lines(4).size(), 4u);
    // The board stops taking bytes: the loop's next message blocks it.
    board.hold_output();

    const pid_t target = who.to_group ? -run.sim->pid() : run.sim->pid();
    kill(target, who.signal);
    pause_s(1.5);
    ASSERT_TRUE(run.sim->running()) << "the held board did not hold the loop";
    kill(target, who.signal);

    const support::ProcessResult r = run.sim->wait(30);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, who.signal) << strsignal(r.signal);
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, InsistingSignal,
                         testing::Values(Insisting{"CtrlCAgain", SIGINT, true},
                                         Insisting{"SigtermAgain", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
