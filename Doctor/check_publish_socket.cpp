// orvisto-follow --publish PATH makes a socket at PATH: its folder must let
// it make an entry there, and the path must be free, or a socket left by an
// earlier run, which the follower replaces. Anything else there it does not
// touch.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Doctor/checks.h"

namespace {

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a file";
}

// Whether a program accepts connections on the socket at `path` now.
bool listened_on(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// The folder's fault for the socket, or empty.
std::string folder_fault(const std::string& folder)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return "the folder " + folder + " does not exist";
        return "the folder " + folder + " cannot be reached: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "no entry can be made in " + folder + ": " + std::strerror(errno);
    return "";
}

}  // namespace

void check_publish_socket(Findings& findings, const std::string& path)
{
    const std::string folder = folder_of(path);
    const std::string fault = folder_fault(folder);
    if (!fault.empty()) {
        findings.problem("orvisto-follow cannot make its socket " + path + ": " + fault);
        return;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        findings.ok("orvisto-follow can make its socket " + path + " in " + folder);
        return;
    }
    if (!S_ISSOCK(st.st_mode)) {
        findings.problem(path + " is " + kind_of(st.st_mode)
                         + ", not a socket, and orvisto-follow will not replace it: remove it or "
                           "name another path with --publish");
        return;
    }
    if (listened_on(path)) {
        findings.note("a program listens on " + path + " now: another orvisto-follow?");
        return;
    }
    findings.ok(path + " is a socket left by an earlier run, which orvisto-follow replaces");
}
