#include "DevTools/Webcam/shared_state.h"

#include <fcntl.h>
#include <unistd.h>

#include "DevTools/Webcam/libc.h"

#include <cstring>
#include <string>

namespace webcam {

namespace {
// The file: this mark, then each camera's values in Control order.
const char kMark[8] = {'o', 'r', 'v', 'c', 'a', 'm', '0', '1'};

// A program may close the inherited descriptor and reuse its number for a
// file of its own, which must never be written to: the descriptor is
// checked to be the launcher's file before each use.
bool is_the_launchers(int fd)
{
    if (fd < 0) return false;
    char link[64];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    link[n] = '\0';
    return std::strncmp(link, kStateFileLink, std::strlen(kStateFileLink)) == 0;
}

off_t offset_of(int camera)
{
    return static_cast<off_t>(sizeof kMark + sizeof(ControlValues) * camera);
}

// The byte whose lock says a node is held, past the values.
constexpr off_t kLocks = 1 << 16;
off_t lock_of(int camera, int kind) { return kLocks + camera * 2 + kind; }
// The byte that says a camera was unplugged, between the values and the locks.
constexpr off_t kUnplugged = kLocks / 2;

bool lock(int fd, off_t at, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}
}  // namespace

SharedState::~SharedState()
{
    if (own_fd_ >= 0 && opened_by_ == getpid()) libc_close(own_fd_);
}

int SharedState::own_fd() const
{
    if (fd_ < 0) return -1;
    if (opened_by_ != getpid()) {
        // Opened again through /proc: a file of this process's own, whose
        // open-file locks other processes see. The parent's copy stays open,
        // unused, in a forked child.
        own_fd_ =
            libc_open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDWR | O_CLOEXEC, 0);
        opened_by_ = getpid();
    }
    return own_fd_;
}

bool SharedState::own(int camera, int kind) const
{
    const int fd = own_fd();
    if (fd < 0) return true;
    return lock(fd, lock_of(camera, kind), F_WRLCK);
}

void SharedState::disown(int camera, int kind) const
{
    const int fd = own_fd();
    if (fd >= 0) lock(fd, lock_of(camera, kind), F_UNLCK);
}

bool SharedState::unplugged(int camera) const
{
    if (!is_the_launchers(fd_)) return false;
    char gone = 0;
    return pread(fd_, &gone, 1, kUnplugged + camera) == 1 && gone;
}

void SharedState::unplug(int camera) const
{
    if (!is_the_launchers(fd_)) return;
    const char gone = 1;
    (void)!pwrite(fd_, &gone, 1, kUnplugged + camera);
}

SharedState::SharedState(int fd, int cameras) : fd_(fd), cameras_(cameras)
{
    if (!is_the_launchers(fd_)) {
        fd_ = -1;
        return;
    }
    char mark[sizeof kMark] = {};
    if (pread(fd_, mark, sizeof mark, 0) == static_cast<ssize_t>(sizeof mark)
        && std::memcmp(mark, kMark, sizeof mark) == 0)
        return;
    // The first process of the run: every camera as it powers up.
    if (pwrite(fd_, kMark, sizeof kMark, 0) != static_cast<ssize_t>(sizeof kMark)) {
        fd_ = -1;
        return;
    }
    const ControlValues defaults = default_controls();
    for (int c = 0; c < cameras_; ++c) store(c, defaults);
}

void SharedState::load(int camera, ControlValues& values) const
{
    if (!is_the_launchers(fd_)) return;
    ControlValues read{};
    if (pread(fd_, read.data(), sizeof read, offset_of(camera))
        == static_cast<ssize_t>(sizeof read))
        values = read;
}

void SharedState::store(int camera, const ControlValues& values) const
{
    if (!is_the_launchers(fd_)) return;
    (void)!pwrite(fd_, values.data(), sizeof values, offset_of(camera));
}

}  // namespace webcam
