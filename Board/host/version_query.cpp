/*
 * Sends a query and gathers the reply under one deadline. Each pass asks if an ask is due, looks
 * for a stop, then polls for at most a slice; the line collector outlives the passes, so it sees
 * every read of the call.
 */
#include "Board/host/version_query.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "Board/host/port_wait.h"

namespace {

// Reads what waits on `fd` into `lines`; false when nothing came.
bool read_some(int fd, AnswerLines& lines, BoardAnswer& answer, bool& complete)
{
    char bytes[4096];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n <= 0) return false;
    complete = lines.add(bytes, static_cast<std::size_t>(n), answer);
    return true;
}

}  // namespace

PortResult query_version(int fd, const VersionQuery& query, BoardAnswer& answer)
{
    const double start = port_now_s();
    const double until = start + query.wait_s;
    double next_ask = start;
    AnswerLines lines;
    do {
        if (port_now_s() >= next_ask) {
            const PortResult asked = query.ask();
            if (asked != PortResult::done) return asked;
            // Counted from the last due time, not from now, so delays do not add up: at 0.5 s,
            // asks fall due at 0, 0.5 and 1.0.
            next_ask = query.repeat_s > 0 ? next_ask + query.repeat_s
                                          : std::numeric_limits<double>::infinity();
        }
        if (query.stop && query.stop()) return PortResult::interrupted;
        pollfd p{fd, POLLIN, 0};
        // In a do-while, continue still tests the deadline.
        if (poll(&p, 1, wait_slice_ms(std::min(until, next_ask))) <= 0) continue;
        bool complete = false;
        // Input comes before the hang-up check, since poll can report both at once.
        if ((p.revents & POLLIN) && read_some(fd, lines, answer, complete)) {
            if (!complete) continue;
            answer.seconds = port_now_s() - start;
            return PortResult::done;
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return PortResult::gone;
    } while (port_now_s() < until);
    return PortResult::done;
}
