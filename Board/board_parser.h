/* The motor board's line parser: turns the bytes of the serial line into the
   two servo angles, one byte at a time, with no I/O of its own. The firmware
   and the host's simulated board compile this same file.

   Rules: a line ends with '\n', and a '\r' just before it is ignored. A line
   holding an optional sign, decimal digits and, optionally, a '.' with one
   or two digits after it ("94", "94.5", "94.35") sets its servo, clamped to
   the servo range; any other line ("94.", ".5", "94.351", "9.4.3") is
   malformed and leaves its servo as it was.
   Lines alternate pan, tilt from the first one on, malformed ones included.
   A silence of BOARD_SILENCE_MS or more restarts the alternation at pan and
   drops any line cut short by it, so a lost or broken line cannot swap the
   axes for the rest of the run.

   A line holding just '?' is a query, which the caller answers with
   board_answer. The board's own answer coming back as a line is ignored: a
   host's terminal echoes what it receives, as serial ports start with echo
   on. Neither takes a turn nor moves a servo. */
#ifndef ORVISTO_BOARD_PARSER_H
#define ORVISTO_BOARD_PARSER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { BOARD_PAN = 0, BOARD_TILT = 1 };

/* Longest line read as a number; longer lines are malformed. Numbers beyond
   any int still fit, and saturate before the clamp. */
#define BOARD_LINE_MAX 64
/* The link writes each message in one go and at least 100 ms apart. */
#define BOARD_SILENCE_MS 20

typedef enum {
    BOARD_PENDING,   /* the line goes on */
    BOARD_SET,       /* a line ended and set its servo */
    BOARD_MALFORMED, /* a line ended malformed: its servo keeps its angle */
    BOARD_QUERY,     /* a query ended: send board_answer */
    BOARD_ECHO       /* the board's own answer came back, and was ignored */
} board_result;

/* BOARD_ANSWER (board_version.h): what the board says it is. */
extern const char board_answer[];

typedef struct {
    /* The servos' angles, indexed by BOARD_PAN, BOARD_TILT: in hundredths of
       a degree, and to the nearest whole degree (halves up). */
    uint16_t centi[2];
    uint8_t angle[2];
    uint8_t axis;       /* the servo the line being read is for */
    uint8_t line_axis;  /* the servo of the line that ended last */
    uint16_t cut_lines; /* lines dropped by a silence, counted for reports */

    /* The line being read; nothing of it is kept but these. */
    uint8_t state;
    uint8_t length; /* its bytes so far, saturating past BOARD_LINE_MAX */
    uint8_t negative;
    uint8_t cr_pending; /* a '\r' arrived: the line's end or part of it */
    uint16_t magnitude; /* whole degrees, saturating */
    uint8_t fraction;   /* hundredths after the '.' */

    uint8_t heard;    /* any byte arrived yet */
    uint32_t last_ms; /* when the previous byte arrived */
} board_parser;

/* Starts with the servos at these angles (degrees), next line pan. */
void board_parser_init(board_parser* parser, uint8_t pan, uint8_t tilt);

/* One byte that arrived at now_ms, a free-running millisecond clock (it may
   wrap). A result other than BOARD_PENDING means a line ended; BOARD_SET and
   BOARD_MALFORMED, that it was for the servo line_axis. */
board_result board_parser_feed(board_parser* parser, uint8_t byte, uint32_t now_ms);

#ifdef __cplusplus
}
#endif

#endif
