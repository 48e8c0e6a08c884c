// The query "?" on the board's port and the wait for the line that answers
// it, one way for every program that asks.
#pragma once

#include <functional>

#include "Board/host/board_answer.h"
#include "Board/host/port_result.h"

// What is sent to ask the board who it is; it moves no servo.
inline constexpr char kVersionQuery[] = "?\n";

struct VersionQuery {
    double wait_s = 0;    // for the answer, from the first ask
    double repeat_s = 0;  // between two asks; 0: asked once
    // Sends kVersionQuery; anything but done ends the query with it.
    std::function<PortResult()> ask;
    // When set, a wait ends as soon as it holds: interrupted.
    std::function<bool()> stop;
};

// Asks on `fd` (open for reading, and not blocking) and reads until a line
// that is not empty came (done, the line in `answer`, with the seconds since
// the first ask), or wait_s passed (done, without an answer; what came all
// the same is counted in `answer`). A board that swallows bytes while its
// bootloader waits after a reset may need the query again: repeat_s. A port
// that hangs up, once what it held is read, is gone.
PortResult query_version(int fd, const VersionQuery& query, BoardAnswer& answer);
