#include "Doctor/board_query.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRepeat = std::chrono::milliseconds(250);
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The port's settings as they were, for a signal handler to put back.
int g_raw_fd = -1;
termios g_before{};

void restore_and_die(int signal)
{
    if (g_raw_fd >= 0) tcsetattr(g_raw_fd, TCSANOW, &g_before);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Raw for the exchange, so that the line discipline neither echoes the
// board's answer back to it nor waits for whole lines; HUPCL stays, and the
// speed too unless the board's is asked for.
// What waits on the port from before (boot chatter, an echo) is thrown away,
// not taken for the answer.
class RawWhileAsking {
public:
    RawWhileAsking(int fd, bool at_board_speed) : fd_(fd), saved_(tcgetattr(fd, &before_) == 0)
    {
        if (!saved_) return;
        g_before = before_;
        g_raw_fd = fd_;
        struct sigaction ending {};
        ending.sa_handler = restore_and_die;
        sigemptyset(&ending.sa_mask);
        for (const int s : kEndingSignals) sigaddset(&ending.sa_mask, s);
        // A signal that the doctor inherited ignored (a background job's
        // SIGINT) stays ignored.
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &ending, nullptr);
        }
        termios raw = before_;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (at_board_speed) cfsetspeed(&raw, B9600);
        tcsetattr(fd_, TCSANOW, &raw);
        tcflush(fd_, TCIFLUSH);
    }
    ~RawWhileAsking()
    {
        if (!saved_) return;
        tcsetattr(fd_, TCSANOW, &before_);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        g_raw_fd = -1;
    }
    RawWhileAsking(const RawWhileAsking&) = delete;
    RawWhileAsking& operator=(const RawWhileAsking&) = delete;

private:
    int fd_;
    termios before_{};
    bool saved_;
    struct sigaction previous_[std::size(kEndingSignals)]{};
};

}  // namespace

BoardAnswer query_board(int fd, double timeout_s, bool at_board_speed)
{
    const Clock::time_point start = Clock::now();
    const RawWhileAsking raw(fd, at_board_speed);
    BoardAnswer answer;
    AnswerLines lines;
    Clock::time_point next_ask = start;
    while (seconds_since(start) < timeout_s) {
        if (Clock::now() >= next_ask) {
            // A port whose output is held takes nothing now: ask again later.
            if (write(fd, "?\n", 2) < 0 && errno != EAGAIN && errno != EINTR) break;
            next_ask += kRepeat;
        }
        pollfd p{fd, POLLIN, 0};
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next_ask - Clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        if (lines.add(buffer, static_cast<std::size_t>(n), answer)) {
            answer.seconds = seconds_since(start);
            break;
        }
    }
    return answer;
}
