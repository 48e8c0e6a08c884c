// The motor board's serial port, opened once and held for the whole run:
// raw, 9600 baud, 8N1. The follower never closes it while it runs, so
// whether the port drops DTR at a close (HUPCL) does not matter to it.
#pragma once

#include <string>

class BoardPort {
public:
    // After the open, a board that resets at it (an Uno) waits in its
    // bootloader; the answer to "?" is awaited this long.
    static constexpr double kAnswerWait = 2.5;  // seconds

    BoardPort() = default;
    ~BoardPort();
    BoardPort(const BoardPort&) = delete;
    BoardPort& operator=(const BoardPort&) = delete;

    // Opens and sets up the port; false with `error`.
    bool open(const std::string& path, std::string& error);
    // Sends "?" and waits up to kAnswerWait for a line; the line, or empty.
    std::string ask_version();
    // Writes all of `bytes`; false once the board is gone.
    bool write(const std::string& bytes);
    // False once the port has hung up (the board unplugged).
    bool present();

private:
    int fd_ = -1;
};
