/*
 * Claims a path for a listening Unix socket and hands out its waiting clients. Opening builds the
 * address, probes and clears what stands at the path, then binds and listens. The path is stored
 * only once bind succeeds, so destroying an object whose open failed earlier unlinks nothing.
 */
#include "Follow/publish_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

bool address_of(const std::string& path, sockaddr_un& a, std::string& error)
{
    a = {};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        error = "the path is longer than a socket's " + std::to_string(sizeof a.sun_path - 1)
                + " bytes";
        return false;
    }
    // The length check above leaves room for the terminating null copied here: a 108-byte sun_path
    // takes 107 characters.
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// What stands at the path, when anything does: a socket nobody listens on
// is removed; anything else is the error.
bool clear_the_way(const std::string& path, const sockaddr_un& a, std::string& error)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link counts as something that is not a socket.
    if (lstat(path.c_str(), &st) != 0) return true;
    if (!S_ISSOCK(st.st_mode)) {
        error = "there is something there that is not a socket";
        return false;
    }
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool live = connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    // Saved before close, which may overwrite errno.
    const int why = errno;
    close(probe);
    if (live) {
        error = "another program listens there";
        return false;
    }
    // Only a refused connection shows that nobody listens; after any other failure the file stays.
    if (why != ECONNREFUSED) {
        error = std::strerror(why);
        return false;
    }
    unlink(path.c_str());
    return true;
}

}  // namespace

bool PublishSocket::open(const std::string& path, std::string& error)
{
    sockaddr_un a;
    if (!address_of(path, a, error) || !clear_the_way(path, a, error)) return false;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Made with the owner's bits only: no instant at which others may connect.
    const mode_t before = umask(0177);
    const bool bound = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    const int why = errno;
    umask(before);
    if (!bound) {
        error = std::strerror(why);
        return false;
    }
    // From here the destructor removes the file, even if listen fails.
    path_ = path;
    if (listen(fd_, 32) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

int PublishSocket::accept_client() const
{
    if (fd_ < 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

PublishSocket::~PublishSocket()
{
    if (!path_.empty()) unlink(path_.c_str());
    if (fd_ >= 0) close(fd_);
}
