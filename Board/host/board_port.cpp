#include "Board/host/board_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Board/host/board_line.h"
#include "Board/host/port_wait.h"
#include "Board/host/version_query.h"

namespace {

// Between two looks at what is left to go down the line: a few bytes'
// time at 9600 baud.
constexpr int kDrainLookMs = 2;

}  // namespace

BoardPort::~BoardPort()
{
    if (fd_ >= 0) ::close(fd_);
}

bool BoardPort::open(const std::string& path, std::string& error)
{
    // Without blocking, so that a write to a board that takes nothing waits
    // only as long as this port says.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    termios t{};
    if (tcgetattr(fd_, &t) != 0) {
        error = std::string("not a serial port: ") + std::strerror(errno);
        return false;
    }
    set_board_line(t);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        error = std::string("cannot set it to 9600 8N1: ") + std::strerror(errno);
        return false;
    }
    // Boot chatter or an earlier run's bytes are no answer to our query.
    tcflush(fd_, TCIFLUSH);
    return true;
}

PortResult BoardPort::ask_version(BoardAnswer& answer)
{
    VersionQuery query;
    query.wait_s = kAnswerWait;
    query.ask = [this] { return write(kVersionQuery); };
    query.stop = [this] { return requested(); };
    return query_version(fd_, query, answer);
}

PortResult BoardPort::write(const std::string& bytes)
{
    const double until = port_now_s() + stall_wait_s_;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return PortResult::gone;
        // The port's buffer is full: wait for room.
        if (requested()) return PortResult::interrupted;
        if (port_now_s() >= until) return PortResult::stalled;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, wait_slice_ms(until)) > 0 && (p.revents & (POLLHUP | POLLERR)))
            return PortResult::gone;
    }
    return drain(until);
}

// Like tcdrain, which would wait without end on a board that takes nothing.
PortResult BoardPort::drain(double until_s)
{
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) return PortResult::done;
        if (requested()) return PortResult::interrupted;
        if (port_now_s() >= until_s) return PortResult::stalled;
        poll(nullptr, 0, kDrainLookMs);
    }
}

bool BoardPort::present()
{
    pollfd p{fd_, 0, 0};
    return !(poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)));
}
