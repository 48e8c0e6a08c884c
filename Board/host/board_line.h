// The serial line's settings for talking to the board: bytes as they are,
// and reads that return at once with what came, so that a wait is always
// the caller's own, on poll.
#pragma once

#include <termios.h>

// Raw both ways (no echo, no line editing, no translation), reads that never
// wait; the speed and the stop bits as `t` has them.
void set_raw_bytes(termios& t);

// Raw as above, at the board's own 9600 baud, 8N1, without flow control,
// and deaf to the modem lines.
void set_board_line(termios& t);
