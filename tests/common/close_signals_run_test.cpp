// SIGINT, SIGTERM and SIGHUP as supervisors, people and terminals send
// them, to orvisto-sim under Xvfb, at any point of its run and inside the
// calls that block it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "tests/support/pty.h"
#include "tests/support/sim_run.h"
#include "tests/support/sim_trace.h"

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
    // every time. The runs start side by side, each on its own display.
    const double gaps_s[] = {0.0, 0.0, 0.0, 0.0, 0.001, 0.02};
    std::vector<std::unique_ptr<SimRun>> runs;
    for (std::size_t i = 0; i < std::size(gaps_s); ++i) {
        runs.push_back(std::make_unique<SimRun>());
        runs.back()->launch({"--target", "still"});
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SimRun& run = *runs[i];
        ASSERT_NE(run.wait_for_window(), 0u);
        // Its first iteration on the screen: the loop runs.
        ASSERT_FALSE(run.first_display().empty());
        const pid_t pid = run.sim->pid();
        kill(pid, signal);
        if (gaps_s[i] > 0) pause_s(gaps_s[i]);
        kill(-pid, signal);
    }
    // Their ends, plots and all, side by side too.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SimRun& run = *runs[i];
        const double gap_s = gaps_s[i];
        const support::ProcessResult r = run.sim->wait(30);
        EXPECT_EQ(r.signal, 0) << strsignal(r.signal) << " after a gap of " << gap_s << " s";
        EXPECT_EQ(r.status, 0) << "after a gap of " << gap_s << " s\n" << r.err;
        EXPECT_TRUE(std::filesystem::exists(run.dir.file("sim-trace.png")));
    }
}

std::string signal_name(int signal)
{
    return signal == SIGTERM ? "Sigterm" : signal == SIGINT ? "Sigint" : "Sighup";
}

// SIGHUP: the terminal that started it went away.
INSTANTIATE_TEST_SUITE_P(CloseSignals, SignalBurstRun, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return signal_name(info.param); });

support::ProcessOptions sim_options(const SimRun& run)
{
    support::ProcessOptions o = run.display.options(run.dir.path());
    o.env.emplace_back("ALSOFT_DRIVERS", "null");
    return o;
}

// Where the kernel holds a process's main thread asleep ("wait_for_partner":
// opening a FIFO that has no writer).
std::string wchan(pid_t pid)
{
    return support::read_file("/proc/" + std::to_string(pid) + "/wchan");
}

// Whether `signal` still waits to be delivered to the process, to its main
// thread or to the whole group.
bool signal_pending(pid_t pid, int signal)
{
    std::istringstream status(support::read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (signal - 1))) return true;
    return false;
}

// The startup is held in the open of its button picture, a FIFO, until the
// test writes the picture there: a signal that came meanwhile closes the run
// as one that comes later does.
TEST(CloseSignals, ASignalDuringTheStartupIsARequestToClose)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_name(signal));
        SimRun run;
        const std::string button = run.dir.file("Stock SFML/button.png");
        const std::string picture = support::read_file(button);
        std::filesystem::remove(button);
        ASSERT_EQ(mkfifo(button.c_str(), 0600), 0);
        support::Process sim({support::build_path("orvisto-sim"), "--frames", "100"},
                             sim_options(run));
        ASSERT_TRUE(support::eventually([&] { return wchan(sim.pid()) == "wait_for_partner"; }, 20))
            << wchan(sim.pid());
        kill(sim.pid(), signal);
        // Taken, and back in the open once its handler has run; a run the
        // signal ended waits no more.
        ASSERT_TRUE(support::eventually(
            [&] {
                return !sim.running()
                       || (!signal_pending(sim.pid(), signal)
                           && wchan(sim.pid()) == "wait_for_partner");
            },
            20));
        // Only while the run is there to read it: a run the signal ended
        // leaves no reader, and the open fails.
        const int fifo = open(button.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fifo, 0) << "the run did not wait for its picture";
        if (fifo >= 0) {
            fcntl(fifo, F_SETFL, 0);
            const auto no_sigpipe = std::signal(SIGPIPE, SIG_IGN);
            EXPECT_EQ(write(fifo, picture.data(), picture.size()),
                      static_cast<ssize_t>(picture.size()));
            std::signal(SIGPIPE, no_sigpipe);
            close(fifo);
        }

        const support::ProcessResult r = sim.wait(60);
        EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
        EXPECT_EQ(r.status, 0) << r.err;
        // The iteration that took the request and one more.
        EXPECT_EQ(read_trace(run.dir.file("sim-trace.csv")).size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(run.dir.file("sim-trace.png")));
    }
}

// `orvisto-sim --track | head -1`: the reader leaves after one line, and the
// run goes on to its end, plot and all. The second line comes a tracking
// pause after the first, long after head has gone, and meets the closed
// pipe: a few lines more add nothing.
TEST(CloseSignals, AReaderOfStandardOutputThatLeavesEndsNothing)
{
    SimRun run;
    const support::ProcessResult r =
        support::run({"bash", "-c", "\"$@\" | head -1; echo \"status ${PIPESTATUS[0]}\"", "bash",
                      support::build_path("orvisto-sim"), "--track", "--frames", "5"},
                     sim_options(run), 60);
    EXPECT_EQ(r.out.rfind("board: pan ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nstatus 0\n"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(read_trace(run.dir.file("sim-trace.csv")).size(), 6u);
    EXPECT_TRUE(std::filesystem::exists(run.dir.file("sim-trace.png")));
}

// The pairs the board received, in order.
std::vector<std::pair<int, int>> pairs_in(const std::string& bytes)
{
    std::vector<std::pair<int, int>> pairs;
    std::istringstream lines(bytes);
    for (int pan = 0, tilt = 0; lines >> pan >> tilt;) pairs.emplace_back(pan, tilt);
    return pairs;
}

// A tracking run on a still picture of 500 frames, its pairs sent to `board`;
// its window as SimRun::start gives it, 0 when none came.
unsigned long start_tracking_onto(SimRun& run, const support::PtyBoard& board)
{
    const cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(90, 60, 30));
    return run.start(
        {"--track", "--board", board.path(), "--camera", write_sequence(run.dir, picture, 500)});
}

// A signal inside the write to a board that holds its output: the write
// carries on once the board takes bytes again, and no message is lost.
TEST(CloseSignals, ASignalDuringABlockedWriteToTheBoardLosesNoMessage)
{
    SimRun run;
    support::PtyBoard board;
    ASSERT_NE(start_tracking_onto(run, board), 0u);
    std::string got = board.read_lines(4);
    board.hold_output();
    ASSERT_TRUE(support::eventually([&] { return run.sim->in_syscall(SYS_write); }, 10));
    kill(run.sim->pid(), SIGTERM);
    // Taken in, and back in the write.
    ASSERT_TRUE(support::eventually([&] { return !signal_pending(run.sim->pid(), SIGTERM); }, 10));
    ASSERT_TRUE(support::eventually([&] { return run.sim->in_syscall(SYS_write); }, 10));
    board.release_output();

    const support::ProcessResult r = run.sim->wait(30);
    got += board.read_now();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got.back(), '\n') << got;
    std::vector<std::pair<int, int>> logged;
    for (const TraceLine& row : read_trace(run.dir.file("sim-trace.csv")))
        logged.emplace_back(row.pan, row.tilt);
    EXPECT_EQ(pairs_in(got), logged) << got;
}

// A signal while a frame waits for its folder's lock (a run sweeping dead
// runs' temp files holds it): the frame keeps waiting until the lock is
// let go, then is written as usual.
TEST(CloseSignals, ASignalWhileAFrameWaitsForItsFolderKeepsItWaiting)
{
    SimRun run;
    ASSERT_NE(run.start({"--target", "still"}), 0u);
    ASSERT_FALSE(run.first_display().empty());
    const int folder = open(run.dir.file("Stock SFML").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    ASSERT_TRUE(support::eventually([&] { return run.sim->in_syscall(SYS_flock); }, 10));
    // Held open, the frame's file keeps its inode number, which a later
    // frame's file could otherwise be given once this one is gone.
    const int shown = open(run.frame_file().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(shown, 0);
    struct stat before {};
    fstat(shown, &before);
    kill(run.sim->pid(), SIGTERM);
    pause_s(1);
    struct stat meanwhile {};
    stat(run.frame_file().c_str(), &meanwhile);
    EXPECT_EQ(meanwhile.st_ino, before.st_ino) << "a frame was written under the sweep's lock";
    EXPECT_TRUE(run.sim->in_syscall(SYS_flock));
    flock(folder, LOCK_UN);
    close(folder);

    const support::ProcessResult r = run.sim->wait(30);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat after {};
    stat(run.frame_file().c_str(), &after);
    close(shown);
    EXPECT_NE(after.st_ino, before.st_ino);
}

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
    ASSERT_NE(start_tracking_onto(run, board), 0u);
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
