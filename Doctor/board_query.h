// Asks the board's firmware who it is: the line "?" gets one line back.
#pragma once

#include <cstddef>
#include <string>

struct BoardAnswer {
    bool answered = false;
    std::string line;            // its first bytes, without the line ending
    std::size_t line_bytes = 0;  // the whole line's length
    double seconds = 0;          // from the open to the answer
    // Without an answer: how many bytes came all the same, and the first.
    std::size_t received = 0;
    std::string first_bytes;
};

// On a port opened read-write: throws away what waits on it, puts it in raw
// mode for the exchange, then back as it was, also when SIGINT, SIGTERM,
// SIGHUP or SIGQUIT ends the doctor meanwhile (which then dies of that
// signal). A board that has just reset swallows bytes while its bootloader
// waits, so the query is repeated until the answer comes or timeout_s
// passes. Empty lines are skipped. The line "?" moves no servo. With
// at_board_speed the exchange runs at the board's 9600 baud, as the
// follower sets its port, whatever the port's own speed.
BoardAnswer query_board(int fd, double timeout_s, bool at_board_speed = false);

enum class FirmwareAnswer { ours, other_version, not_ours };
// What `line` says: Orvisto's firmware ("orvisto-board N", N a plain
// decimal number) in this build's version, in another (given in
// `version`), or something else.
FirmwareAnswer read_firmware_answer(const std::string& line, std::string& version);
// The version this doctor is built with.
const char* expected_firmware_version();
