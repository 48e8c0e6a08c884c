/*
 * Plays the board's side of a serial link over a pseudo-terminal: the program opens the terminal's
 * device end through a symbolic link, while the test reads and writes the master end. The
 * constructor sets up both ends, the link and raw mode, and unplug() takes the link and both ends
 * away again. The device end is also kept open here, and through it the test stalls the program's
 * writes, by flow control or by a full buffer.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace support {

// Reads a byte at a time so that whatever follows the line feed stays in the terminal for the next
// call. The timeout applies to each byte, the returned line keeps its line feed, and an unfinished
// line is dropped.
std::string next_line(int fd, double timeout_s)
{
    std::string line;
    char c = 0;
    pollfd in{fd, POLLIN, 0};
    while (c != '\n' && poll(&in, 1, static_cast<int>(timeout_s * 1000)) > 0
           && read(fd, &c, 1) == 1)
        line += c;
    return c == '\n' ? line : std::string();
}

PtyBoard::PtyBoard()
{
    // Close-on-exec: a program under test must not hold the board open, or
    // unplugging it could not make the device vanish.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The device end can be opened only after grantpt and unlockpt.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string terminal = ptsname(master_);
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    slave_ = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    char dir[] = "/tmp/orvisto-board-XXXXXX";
    if (slave_ < 0 || !mkdtemp(dir)) throw std::runtime_error("no folder for the board's link");
    dir_ = dir;
    path_ = dir_ + "/ttyACM0";
    if (symlink(terminal.c_str(), path_.c_str()) != 0)
        throw std::runtime_error("cannot link " + path_ + " to " + terminal);
    // Without raw mode the terminal would echo the board's bytes back to it, turn line feeds into
    // CR LF and hold input until a line is complete. The settings belong to the terminal, so they
    // hold for the program's own opening of it too.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
}

PtyBoard::~PtyBoard()
{
    // The link has to go first, as rmdir removes only an empty folder.
    unplug();
    rmdir(dir_.c_str());
}

void PtyBoard::unplug()
{
    unlink(path_.c_str());
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    // Lets the destructor call this again after a test already did, without closing a descriptor
    // number that has since been reused.
    slave_ = master_ = -1;
}

bool PtyBoard::send(const std::string& bytes, double timeout_s)
{
    // Without blocking, so that a program that stopped reading cannot hold
    // the test: the terminal's buffer holds only a few kilobytes.
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    std::size_t sent = 0;
    while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master_, POLLOUT, 0};
        // The short wait brings the loop back to its deadline at least every 20 ms while there is
        // no room.
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = write(master_, bytes.data() + sent, bytes.size() - sent);
        // A write may take only part of the bytes; the next one goes on from there.
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    fcntl(master_, F_SETFL, flags);
    return sent == bytes.size();
}

void PtyBoard::fill_buffer()
{
    // This flag sits on the test's own opening of the device, so the program's descriptor keeps
    // its blocking mode.
    const int flags = fcntl(slave_, F_GETFL);
    fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
    // The kernel moves what waits on into the reading end's own buffer a
    // moment later, which makes room again: full is when a pause made none.
    const std::string bytes(4096, 'x');
    // poll with no descriptors is a plain 20 ms pause. The loop ends after a round in which not
    // one write got through.
    for (bool took = true; took; poll(nullptr, 0, 20)) {
        took = false;
        while (write(slave_, bytes.data(), bytes.size()) > 0) took = true;
    }
    fcntl(slave_, F_SETFL, flags);
}

// The stop acts on the terminal, not on this descriptor, so it holds up the program's writes as
// well.
void PtyBoard::hold_output() { tcflow(slave_, TCOOFF); }

void PtyBoard::release_output() { tcflow(slave_, TCOON); }

std::string PtyBoard::read_for(double wait_s)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(static_cast<long>(wait_s * 1000));
    while (master_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // Bytes that arrive do not end the wait: the loop runs on until wait_s is used up.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string PtyBoard::read_now()
{
    std::string got;
    pollfd p{master_, POLLIN, 0};
    // The master end blocks on read, so each read needs a poll that reports data first.
    while (master_ >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// Collects in slices of 50 ms, so the result can hold more than the lines asked for, or fewer
// after a timeout.
std::string PtyBoard::read_lines(int lines, double timeout_s)
{
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    std::string got;
    while (std::count(got.begin(), got.end(), '\n') < lines
           && std::chrono::steady_clock::now() < deadline)
        got += read_for(0.05);
    return got;
}

}  // namespace support
