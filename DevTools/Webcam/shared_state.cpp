#include "DevTools/Webcam/shared_state.h"

#include <unistd.h>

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

off_t offset_of(int camera) { return static_cast<off_t>(sizeof kMark + sizeof(ControlValues) * camera); }
}  // namespace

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
    if (pread(fd_, read.data(), sizeof read, offset_of(camera)) == static_cast<ssize_t>(sizeof read)) values = read;
}

void SharedState::store(int camera, const ControlValues& values) const
{
    if (!is_the_launchers(fd_)) return;
    (void)!pwrite(fd_, values.data(), sizeof values, offset_of(camera));
}

}  // namespace webcam
