/*
 * Opens both ends of a pseudo-terminal, gives the device serial-port settings and closes whichever
 * ends are still held.
 */
#include "Board/sim/serial_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

SerialPty::SerialPty()
{
    // Close-on-exec: a program we start must not keep the port open.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    // The device is opened last, so a failure leaves at most master_ to close, and the destructor
    // does not run after a throw.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0
        || ptsname_r(master_, name, sizeof name) != 0
        || (slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        // Copied first, since close() may overwrite errno.
        const std::string why = std::strerror(errno);
        if (master_ >= 0) close(master_);
        throw std::runtime_error("no pseudo-terminal for the board: " + why);
    }
    path_ = name;
}

SerialPty::~SerialPty()
{
    release_device();
    close(master_);
}

void SerialPty::release_device()
{
    if (slave_ >= 0) close(slave_);
    // The destructor calls this again after an explicit release; -1 keeps it from closing a reused
    // descriptor.
    slave_ = -1;
}

void SerialPty::use_serial_port_defaults()
{
    termios settings{};
    if (tcgetattr(master_, &settings) == 0) {
        settings.c_cflag |= HUPCL;
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        if (tcsetattr(master_, TCSANOW, &settings) == 0) return;
    }
    throw std::runtime_error(std::string("cannot set up the board's terminal: ")
                             + std::strerror(errno));
}
