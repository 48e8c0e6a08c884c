#include "Common/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

std::nullopt_t said(std::string& error, std::string why)
{
    error = std::move(why);
    return std::nullopt;
}

// Why a file of this kind is not read, or empty when it is a regular file.
std::string refusal(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    return "";
}

// Up to limit + 1 bytes, so that one too many shows the file is too long.
std::optional<std::string> read_opened(int fd, std::size_t limit, std::string& error)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return said(error, std::strerror(errno));
    if (!(error = refusal(st)).empty()) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return said(error, std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) return said(error, "is over " + std::to_string(limit) + " bytes");
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit,
                                           std::string& error)
{
    // Looked at before it is opened: opening a serial port resets the board
    // behind it.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return said(error, std::strerror(errno));
    if (!(error = refusal(st)).empty()) return std::nullopt;
    // Without a writer, a pipe's open would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return said(error, std::strerror(errno));
    std::optional<std::string> bytes = read_opened(fd, limit, error);
    ::close(fd);
    return bytes;
}
