// Asks the board's firmware who it is: the line "?" gets one line back.
#pragma once

#include <string>

struct BoardAnswer {
    bool answered = false;
    std::string line;      // without its line ending
    double seconds = 0;    // from the open to the answer
};

// On a port opened read-write: puts it in raw mode for the exchange, then
// back as it was. A board that has just reset swallows bytes while its
// bootloader waits, so the query is repeated until the answer comes or
// timeout_s passes. The line "?" moves no servo.
BoardAnswer query_board(int fd, double timeout_s);

// Whether `line` is the firmware's own answer, and its version ("3").
bool is_firmware_answer(const std::string& line, std::string& version);
