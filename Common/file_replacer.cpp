#include "Common/file_replacer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

// The random part of a temp file's name, as mkstemp makes it.
const char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameSuffix = 6;

bool is_temp_name(const std::string& name, const std::string& prefix)
{
    return name.size() == prefix.size() + kNameSuffix && name.compare(0, prefix.size(), prefix) == 0
           && name.find_first_not_of(kNameChars, prefix.size()) == std::string::npos;
}

// flock on a folder for a scope. A folder that takes no lock (a network
// file system may not) goes without.
class FolderLock {
public:
    FolderLock(int fd, int operation) : fd_(fd), held_(fd >= 0 && flock(fd, operation) == 0) {}
    ~FolderLock()
    {
        if (held_) flock(fd_, LOCK_UN);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_;
};

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileReplacer::FileReplacer(std::string path) : path_(std::move(path))
{
    const std::filesystem::path p(path_);
    // Hidden, in the same folder: a rename within one file system is atomic.
    folder_ = p.has_parent_path() ? p.parent_path().string() : ".";
    temp_prefix_ = "." + p.filename().string() + ".";
    folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    temp_names_.seed(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    remove_dead_runs_temps();
}

FileReplacer::~FileReplacer()
{
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

// A run killed between a write and its rename leaves its temp file. Each
// writer holds its own locked until the rename, so a file nobody holds is a
// dead run's. The folder's lock keeps writers out meanwhile, as a file is
// created a moment before it is locked; when a writer is in there, this
// sweep waits for a later start.
void FileReplacer::remove_dead_runs_temps()
{
    const FolderLock sweeping(folder_fd_, LOCK_EX | LOCK_NB);
    if (!sweeping.held()) return;
    DIR* const folder = opendir(folder_.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        if (!is_temp_name(entry->d_name, temp_prefix_)) continue;
        const int fd =
            ::openat(folder_fd_, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder_fd_, entry->d_name, 0);
        ::close(fd);
    }
    closedir(folder);
}

// A fresh temp file, opened for writing and locked. Created as a plain
// write creates a file, so the kernel gives it the umask's mode (or the
// folder's default ACL) with nothing read or changed process-wide.
int FileReplacer::create_temp(std::string& temp_path)
{
    const FolderLock creating(folder_fd_, LOCK_SH);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temp_prefix_;
        for (std::size_t i = 0; i < kNameSuffix; ++i)
            name += kNameChars[temp_names_() % (sizeof kNameChars - 1)];
        temp_path = folder_ + "/" + name;
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int FileReplacer::replace(const void* data, std::size_t size)
{
    std::string temp;
    const int fd = create_temp(temp);
    if (fd < 0) return errno;
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) error = errno ? errno : EIO;
        return done;
    };
    errno = 0;
    bool ok = step(write_all(fd, static_cast<const char*>(data), size));
    // The lock stays with a duplicate until the file has its name or is
    // gone: the close is where a network file system reports a failed write.
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(std::rename(temp.c_str(), path_.c_str()) == 0);
    if (!ok) ::unlink(temp.c_str());
    if (lock >= 0) ::close(lock);
    return error;
}
