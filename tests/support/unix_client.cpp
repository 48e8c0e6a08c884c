/*
 * A line-based client for a Unix stream socket. fill() moves what arrives into held_, line() cuts
 * lines from it, and closed() throws it away while waiting for the other side to end. ended_
 * records a failed send or the end of the stream and stops further reading.
 */
#include "tests/support/unix_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace support {

UnixClient::UnixClient(const std::string& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The zeroed struct and the size less one keep sun_path null-terminated.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

UnixClient::~UnixClient()
{
    if (fd_ >= 0) close(fd_);
}

void UnixClient::send(const std::string& line)
{
    const std::string bytes = line + "\n";
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // kill the test.
    if (fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) ended_ = true;
}

bool UnixClient::fill(double timeout_s)
{
    if (fd_ < 0 || ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout_s * 1000)) <= 0) return false;
    char block[4096];
    const ssize_t n = recv(fd_, block, sizeof block, 0);
    // 0 is the peer's orderly close, below 0 an error; a timeout returns false above without
    // setting ended_.
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    held_.append(block, static_cast<std::size_t>(n));
    return true;
}

std::string UnixClient::line(double timeout_s)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // Held bytes come first, so complete lines are still returned after the peer has gone.
        // From "a\nb" this gives "a" and keeps "b".
        const std::size_t end = held_.find('\n');
        if (end != std::string::npos) {
            std::string l = held_.substr(0, end);
            held_.erase(0, end + 1);
            return l;
        }
        const double left =
            std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !fill(left)) return {};
    }
}

bool UnixClient::hung_up() const
{
    // Sees the hang-up without reading, so unread lines stay available.
    pollfd p{fd_, POLLRDHUP, 0};
    return fd_ >= 0 && poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

bool UnixClient::closed(double timeout_s)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (!ended_) {
        // The end shows only once all data before it has been read, so unread lines are dropped
        // here.
        held_.clear();
        const double left =
            std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        fill(left);
    }
    return true;
}

}  // namespace support
