#include "Doctor/board_query.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "Board/host/board_line.h"
#include "Board/host/version_query.h"

namespace {

constexpr double kRepeat_s = 0.25;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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
// speed too unless the board's line is asked for.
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
        if (at_board_speed)
            set_board_line(raw);
        else
            set_raw_bytes(raw);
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

// A port whose output is held takes nothing now: it is asked again later.
PortResult ask_without_waiting(int fd)
{
    if (write(fd, kVersionQuery, sizeof kVersionQuery - 1) < 0 && errno != EAGAIN && errno != EINTR)
        return PortResult::gone;
    return PortResult::done;
}

}  // namespace

BoardAnswer query_board(int fd, double timeout_s, bool at_board_speed)
{
    const RawWhileAsking raw(fd, at_board_speed);
    VersionQuery query;
    query.wait_s = timeout_s;
    query.repeat_s = kRepeat_s;
    query.ask = [fd] { return ask_without_waiting(fd); };
    BoardAnswer answer;
    query_version(fd, query, answer);
    return answer;
}
