// The board as the follower's phases see it: the query at the start, the
// messages, and whether it is still plugged in. The real one is the serial
// port; the tests hand in boards of their own.
#pragma once

#include <string>

#include "Board/host/board_answer.h"
#include "Board/host/board_port.h"

class BoardLink {
public:
    virtual ~BoardLink() = default;
    // Sends "?" and waits a while for the answer; done also without one.
    virtual PortResult ask_version(BoardAnswer& answer) = 0;
    // Writes all of `bytes` and waits for them to leave.
    virtual PortResult write(const std::string& bytes) = 0;
    // False once the board has gone (unplugged).
    virtual bool present() = 0;
};
