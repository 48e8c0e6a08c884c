#include "Doctor/run_folder_probe.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// About a large frame's JPEG: a disk that takes less cannot take a frame.
constexpr std::size_t kFrameBytes = std::size_t{256} * 1024;

std::string failed(const std::string& step) { return step + ": " + std::strerror(errno); }

bool write_all(int fd, const std::vector<char>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Puts the file at `temp` where `target` is, as the tracker's rename does.
std::string try_rename(const std::string& temp, const std::string& target, const std::string& name)
{
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
        if (std::rename(temp.c_str(), target.c_str()) != 0)
            return failed("cannot rename a file to " + name);
        unlink(target.c_str());
        return {};
    }
    // A folder cannot be replaced by a file: this rename fails as the tracker's would.
    if (S_ISDIR(st.st_mode)) {
        if (std::rename(temp.c_str(), target.c_str()) != 0) return failed("cannot replace " + name);
        return {};
    }
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // Back; should that fail, the last frame goes back by a plain rename.
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            std::rename(temp.c_str(), target.c_str());
        return {};
    }
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return {};  // no swap here
    return failed("cannot replace " + name);
}

}  // namespace

std::string frame_file_fault(const std::string& folder, const std::string& name)
{
    std::string temp = folder + "/." + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return failed("cannot create a file in it");
    // Locked as the tracker locks its temp files, so that no sweep takes it.
    flock(fd, LOCK_EX | LOCK_NB);
    const std::vector<char> frame(kFrameBytes, '\0');
    std::string fault;
    if (!write_all(fd, frame)) fault = failed("cannot write a frame's worth of bytes");
    const int lock = dup(fd);
    if (close(fd) != 0 && fault.empty()) fault = failed("cannot write a frame's worth of bytes");
    if (fault.empty()) fault = try_rename(temp, folder + "/" + name, name);
    unlink(temp.c_str());
    if (lock >= 0) close(lock);
    return fault;
}
