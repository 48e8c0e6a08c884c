// Asks the board's firmware who it is: the line "?" gets one line back.
#pragma once

#include "Board/host/board_answer.h"

// On a port opened read-write: throws away what waits on it, puts it in raw
// mode for the exchange, then back as it was, also when SIGINT, SIGTERM,
// SIGHUP or SIGQUIT ends the doctor meanwhile (which then dies of that
// signal). A board that has just reset swallows bytes while its bootloader
// waits, so the query is repeated until the answer comes or timeout_s
// passes. Empty lines are skipped. The line "?" moves no servo. With
// at_board_speed the exchange runs on the board's line, 9600 8N1, as the
// follower sets its port, whatever the port's own settings.
BoardAnswer query_board(int fd, double timeout_s, bool at_board_speed = false);
