// A pseudo-terminal that stands for a board's serial port: programs open
// path() as the device and write to it; the board reads master(). The
// device side keeps the system's default line settings, as a real serial
// port does, so "\n" arrives as "\r\n".
#pragma once

#include <string>

class SerialPty {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    SerialPty();
    ~SerialPty();
    SerialPty(const SerialPty&) = delete;
    SerialPty& operator=(const SerialPty&) = delete;

    int master() const { return master_; }
    const std::string& path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;  // kept open: the master never sees a hang-up
    std::string path_;
};
