/*
 * Keeps a symbolic link at a path for as long as one object lives. The constructor looks at what
 * is there without following it, clears away a dead pseudo-terminal link and then tries symlink().
 * The destructor acts only when made_ says that this call succeeded.
 */
#include "Board/sim/board_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The target of the link at `path`; empty when it is no link.
std::string link_target(const std::string& path)
{
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    // readlink() cuts a long target without saying so: a full buffer may hold only part of it.
    return n < 0 || n == static_cast<ssize_t>(sizeof target)
               ? std::string()
               : std::string(target, static_cast<std::size_t>(n));
}

// A pseudo-terminal's device lives while a program holds its master; an
// earlier run's board, ended, left its link to a number nobody has now.
bool gone_pseudo_terminal(const std::string& target)
{
    const std::string pts = "/dev/pts/";
    struct stat st;
    // /dev/pts/7 can pass, /dev/pts/ptmx cannot. Only ENOENT counts as gone; any other error keeps
    // the link.
    return target.size() > pts.size() && target.compare(0, pts.size(), pts) == 0
           && target.find_first_not_of("0123456789", pts.size()) == std::string::npos
           && lstat(target.c_str(), &st) != 0 && errno == ENOENT;
}

std::string kind_of(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a file";
}

}  // namespace

BoardLink::BoardLink(std::string path, std::string terminal)
    : path_(std::move(path)), terminal_(std::move(terminal))
{
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            why_ = path_ + " is " + kind_of(st) + ", not a link of ours: left as it is";
            return;
        }
        const std::string target = link_target(path_);
        if (!gone_pseudo_terminal(target)) {
            why_ = path_ + " is a link to " + target + ", not one of ours: left as it is";
            return;
        }
        unlink(path_.c_str());
    }
    // symlink() never overwrites: whatever took the path since the look above makes this fail.
    made_ = symlink(terminal_.c_str(), path_.c_str()) == 0;
    if (!made_) why_ = "cannot link " + path_ + ": " + std::strerror(errno);
}

BoardLink::~BoardLink()
{
    // Read again, since the path may lead elsewhere by now.
    if (made_ && link_target(path_) == terminal_) unlink(path_.c_str());
}
