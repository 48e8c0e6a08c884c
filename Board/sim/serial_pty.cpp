#include "serial_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

SerialPty::SerialPty()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128] = {};
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0
        || ptsname_r(master_, name, sizeof name) != 0 || (slave_ = open(name, O_RDWR | O_NOCTTY)) < 0) {
        const std::string why = std::strerror(errno);
        if (master_ >= 0) close(master_);
        throw std::runtime_error("no pseudo-terminal for the board: " + why);
    }
    path_ = name;
}

SerialPty::~SerialPty()
{
    close(slave_);
    close(master_);
}
