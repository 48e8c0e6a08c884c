/*
 * Works out the line's level from queued inotify events, the master's hang-up state and its HUPCL
 * flag. rose() drains the events first, then looks at the port as it is now, and only then moves
 * up_. Between calls nothing is updated, so up() and port_open() are as old as the last rose().
 */
#include "Board/sim/dtr_line.h"

#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

bool hupcl(int master)
{
    termios settings{};
    return tcgetattr(master, &settings) == 0 && (settings.c_cflag & HUPCL) != 0;
}

bool hung_up(int master)
{
    // No events are asked for, as poll() reports POLLHUP regardless.
    pollfd port{master, 0, 0};
    return poll(&port, 1, 0) == 1 && (port.revents & POLLHUP) != 0;
}

}  // namespace

DtrLine::DtrLine(SerialPty& port) : master_(port.master())
{
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0 || inotify_add_watch(inotify_, port.path().c_str(), IN_OPEN | IN_CLOSE) < 0) {
        // Copied before close() can change errno.
        const std::string why = std::strerror(errno);
        if (inotify_ >= 0) close(inotify_);
        throw std::runtime_error("cannot watch the board's terminal " + port.path() + ": " + why);
    }
    port.release_device();
}

DtrLine::~DtrLine() { close(inotify_); }

bool DtrLine::rose()
{
    // inotify merges an event into the one before it while that is unread:
    // what it says is that opens or closes happened, not how many.
    bool opened = false, closed = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = read(inotify_, buffer, sizeof buffer)) > 0) {
        for (const char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // An overflow means that events were lost, so it counts as both kinds.
            opened = opened || (event->mask & (IN_OPEN | IN_Q_OVERFLOW));
            closed = closed || (event->mask & (IN_CLOSE | IN_Q_OVERFLOW));
            at += sizeof(inotify_event) + event->len;
        }
    }
    open_ = !hung_up(master_);
    const bool rose = !up_ && (opened || open_);
    if (rose) up_ = true;
    // Comes after the rise, so a short visit can raise and drop the line in one call.
    if (closed && !open_ && hupcl(master_)) up_ = false;
    return rose;
}
