/* Who the board is: the answer to a query line "?". The firmware and the
   simulated boards all answer with this, so it lives in one place. Bump the
   version whenever what the board does with its line or its pins changes. */
#ifndef ORVISTO_BOARD_VERSION_H
#define ORVISTO_BOARD_VERSION_H

#define BOARD_FIRMWARE_NAME "orvisto-board"
#define BOARD_FIRMWARE_VERSION "4"
/* One line, ended as the tracker ends its own. */
#define BOARD_ANSWER BOARD_FIRMWARE_NAME " " BOARD_FIRMWARE_VERSION "\n"

#endif
