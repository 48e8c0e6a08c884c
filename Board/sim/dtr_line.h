// The DTR line of a simulated board's serial port, as the board sees it: up
// while a program has the port open, and down after the last close when
// HUPCL was set then, as the kernel drives a real port's line. An Uno resets
// when it rises.
//
// A pseudo-terminal has no such line. Its master sees a hang-up (POLLHUP)
// while no program has the device open, which tells whether the port is open
// now; inotify on the device tells that it was opened or closed since the
// last look, even by a program that sent nothing (stty, say) or came and went
// in between. HUPCL is read from the master, which shares the device's
// settings.
#pragma once

#include "Board/sim/serial_pty.h"

class DtrLine {
public:
    // Starts down, as on a board just plugged in. Lets go of the SerialPty's
    // own hold on the device, so that its master sees hang-ups. Throws
    // std::runtime_error when the device cannot be watched.
    explicit DtrLine(SerialPty& port);
    ~DtrLine();
    DtrLine(const DtrLine&) = delete;
    DtrLine& operator=(const DtrLine&) = delete;

    // Readable when the port was opened or closed since the last rose().
    int events() const { return inotify_; }
    // Takes in the opens and closes since the last call: whether the line
    // rose meanwhile. An open and a close in between count as a rise (and
    // a fall, with HUPCL), a close and an open in between as neither.
    bool rose();
    bool up() const { return up_; }
    // Some program had the port open at the last rose().
    bool port_open() const { return open_; }

private:
    int master_;
    int inotify_ = -1;
    bool open_ = false;
    bool up_ = false;
};
