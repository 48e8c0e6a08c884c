#include "Follow/board_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// How long one wait lasts before a close request is looked at again; a
// signal also ends it at once.
constexpr int kSliceMs = 50;
// Between two looks at what is left to go down the line: a few bytes'
// time at 9600 baud.
constexpr int kDrainLookMs = 2;

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int slice_until(double until_s)
{
    const double left_ms = (until_s - now_s()) * 1000;
    return std::clamp(static_cast<int>(left_ms) + 1, 0, kSliceMs);
}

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
    cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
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
    const double start = now_s();
    const double until = start + kAnswerWait;
    const PortResult asked = write("?\n");
    if (asked != PortResult::done) return asked;
    AnswerLines lines;
    while (now_s() < until) {
        if (requested()) return PortResult::interrupted;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, slice_until(until)) <= 0) continue;
        if (p.revents & (POLLHUP | POLLERR)) return PortResult::gone;
        char bytes[256];
        const ssize_t n = ::read(fd_, bytes, sizeof bytes);
        if (n <= 0) continue;
        if (lines.add(bytes, std::size_t(n), answer)) {
            answer.seconds = now_s() - start;
            return PortResult::done;
        }
    }
    return PortResult::done;
}

PortResult BoardPort::write(const std::string& bytes)
{
    const double until = now_s() + stall_wait_s_;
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
        if (now_s() >= until) return PortResult::stalled;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, slice_until(until)) > 0 && (p.revents & (POLLHUP | POLLERR)))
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
        if (now_s() >= until_s) return PortResult::stalled;
        poll(nullptr, 0, kDrainLookMs);
    }
}

bool BoardPort::present()
{
    // No events are asked for: poll reports a hangup or an error regardless, and the timeout of 0
    // makes it return at once.
    pollfd p{fd_, 0, 0};
    return !(poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)));
}
