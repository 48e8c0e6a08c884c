/*
 * Talks to the board over a descriptor that open sets and the destructor closes, even when the
 * set-up failed halfway. ask_version waits in poll, against one deadline for the whole answer, and
 * gathers the line byte by byte. open has to succeed before the other calls.
 */
#include "Follow/board_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

BoardPort::~BoardPort()
{
    if (fd_ >= 0) ::close(fd_);
}

bool BoardPort::open(const std::string& path, std::string& error)
{
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, where a hangup
    // would signal the process.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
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
    // With both at 0 a read returns at once, with 0 when no byte waits.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        error = std::string("cannot set it to 9600 8N1: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::string BoardPort::ask_version()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until =
        Clock::now() + std::chrono::milliseconds(int(kAnswerWait * 1000));
    if (!write("?\n")) return "";
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return "";
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        if (p.revents & (POLLHUP | POLLERR)) return "";
        char c;
        const ssize_t n = ::read(fd_, &c, 1);
        if (n <= 0) continue;
        if (c == '\n') {
            // Blank lines are passed over: "\r\nv1\r\n" gives "v1".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) return line;
        } else {
            line += c;
        }
    }
}

bool BoardPort::write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

bool BoardPort::present()
{
    // No events are asked for: poll reports a hangup or an error regardless, and the timeout of 0
    // makes it return at once.
    pollfd p{fd_, 0, 0};
    return !(poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)));
}
