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

    // Gives the device a fresh serial port's settings: 9600 baud, and HUPCL
    // on, where a pseudo-terminal starts at 38400 without it. Throws
    // std::runtime_error when the terminal refuses them.
    void use_serial_port_defaults();
    // Closes its own hold on the device: from then on the master sees a
    // hang-up whenever no program has the device open, and reads fail
    // (EIO) once what was written has been read.
    void release_device();

private:
    int master_ = -1;
    int slave_ = -1;  // kept open, until released: the master sees no hang-up
    std::string path_;
};
