#include "Follow/stream_client.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Follow/commands.h"

namespace {

// What the kernel holds for a client beyond its buffer here: little, so that
// the bound and the drop count are the follower's own, and a client that
// stops reading is seen to within seconds.
constexpr int kKernelBytes = 16 * 1024;

}  // namespace

StreamClient::StreamClient(int fd) : fd_(fd), reader_(kMaxCommandLine)
{
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &kKernelBytes, sizeof kKernelBytes);
}

StreamClient::~StreamClient() { close(fd_); }

bool StreamClient::read_lines(std::vector<LineReader::Line>& lines)
{
    char block[1024];
    // A client that has said all it will (socat at its input's end) still
    // reads the stream: it is gone only once a write fails.
    while (!said_all_) {
        const ssize_t n = recv(fd_, block, sizeof block, 0);
        if (n == 0) {
            said_all_ = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
            break;
        }
        reader_.add(block, static_cast<std::size_t>(n));
    }
    while (std::optional<LineReader::Line> line = reader_.next()) lines.push_back(*line);
    return true;
}

bool StreamClient::send(const std::string& line, double now)
{
    buffer_.offer(line, now);
    return flush();
}

bool StreamClient::flush()
{
    while (!buffer_.pending().empty()) {
        // MSG_NOSIGNAL: a client gone is a closed socket, not SIGPIPE.
        const ssize_t n = ::send(fd_, buffer_.pending().data(), buffer_.pending().size(),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        buffer_.taken(static_cast<std::size_t>(n));
    }
    return true;
}

void send_once(int fd, const std::string& line)
{
    if (::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        // Turned away either way.
    }
    close(fd);
}
