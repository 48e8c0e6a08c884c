// The motor board's serial port, opened once and held for the whole run:
// raw, 9600 baud, 8N1. A program that holds it never closes it while it
// runs, so whether the port drops DTR at a close (HUPCL) does not matter.
// Nothing on it waits without end: a board that stops taking bytes (its
// firmware stuck, USB still attached) is told apart within kStallWait, and a
// close request ends any wait at once.
#pragma once

#include <functional>
#include <string>

#include "Board/host/board_answer.h"
#include "Board/host/port_result.h"

class BoardPort {
public:
    // After the open, a board that resets at it (an Uno) waits in its
    // bootloader; the answer to "?" is awaited this long.
    static constexpr double kAnswerWait = 2.5;  // seconds
    // Bytes that have not all gone down the line by then never will.
    static constexpr double kStallWait = 2;  // seconds

    explicit BoardPort(double stall_wait_s = kStallWait) : stall_wait_s_(stall_wait_s) {}
    ~BoardPort();
    BoardPort(const BoardPort&) = delete;
    BoardPort& operator=(const BoardPort&) = delete;

    // Opens and sets up the port, throwing away what waited on it; false
    // with `error`.
    bool open(const std::string& path, std::string& error);
    // From then on, a wait ends as soon as `requested` holds.
    void stop_waiting_when(std::function<bool()> requested) { requested_ = std::move(requested); }
    // Sends "?" and waits up to kAnswerWait for a line that is not empty.
    PortResult ask_version(BoardAnswer& answer);
    // Writes all of `bytes` and waits for them to leave.
    PortResult write(const std::string& bytes);
    // False once the port has hung up (the board unplugged).
    bool present();

private:
    bool requested() const { return requested_ && requested_(); }
    PortResult drain(double until_s);
    int fd_ = -1;
    double stall_wait_s_;
    std::function<bool()> requested_;
};
