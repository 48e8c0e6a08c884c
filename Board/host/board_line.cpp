/*
 * Changes only the caller's termios; no port is affected until the caller applies it.
 */
#include "Board/host/board_line.h"

void set_raw_bytes(termios& t)
{
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

void set_board_line(termios& t)
{
    set_raw_bytes(t);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
}
