#include "Common/row_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// A write that fails with EPIPE instead of ending the process: SIGPIPE is
// held for the write, and the one it raised taken back.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipe, before, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !was_pending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

bool is_fifo(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

std::string words_for(int error, const std::string& path)
{
    if (error == ENXIO && is_fifo(path)) return "a FIFO that no one reads";
    // A pipe that is full: its reader stopped reading.
    if (error == EAGAIN) return "its reader does not keep up";
    return std::strerror(error);
}

}  // namespace

RowFile::~RowFile()
{
    if (fd_ >= 0) ::close(fd_);
}

bool RowFile::open(const std::string& path, Opening opening)
{
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    reason_.clear();
    const int how = opening == Opening::replace ? O_CREAT | O_TRUNC : O_APPEND;
    // Without O_NONBLOCK a FIFO's open waits for a reader, and its writes
    // for one that keeps up.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | how, 0666);
    if (fd_ < 0) reason_ = words_for(errno, path_);
    return fd_ >= 0;
}

bool RowFile::write(const std::string& row)
{
    if (fd_ < 0) return false;
    off_t start = -1;  // where the row began, once the file took only part of it
    for (std::size_t done = 0; done < row.size();) {
        const ssize_t n = write_without_sigpipe(fd_, row.data() + done, row.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            const off_t end = start < 0 && done < row.size() ? lseek(fd_, 0, SEEK_CUR) : -1;
            if (end >= 0) start = end - static_cast<off_t>(done);
        } else if (n == 0 || errno != EINTR) {
            const int failure = n == 0 ? ENOSPC : errno;
            // Whatever was appended after the row's start goes too: the
            // file still ends with a whole row. A pipe keeps what it took.
            if (start >= 0 && ftruncate(fd_, start) != 0) {
                // Then the file stays as the disk left it.
            }
            give_up(failure);
            return false;
        }
    }
    return true;
}

void RowFile::give_up(int error)
{
    ::close(fd_);
    fd_ = -1;
    reason_ = words_for(error, path_);
}
