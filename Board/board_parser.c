#include "Board/board_parser.h"

#include "Board/board_version.h"
#include "Board/servos.h"

const char board_answer[] = BOARD_ANSWER;

enum {
    LINE_EMPTY,  /* nothing yet */
    LINE_SIGN,   /* a sign, no digit yet */
    LINE_DIGITS, /* a whole number so far */
    LINE_QUERY,  /* a '?' */
    LINE_ANSWER, /* the start of board_answer so far */
    LINE_BAD     /* malformed, whatever follows */
};

/* Anything above the servo range clamps alike: no need to count further.
   Below the cap, one more digit still fits the magnitude's 16 bits. */
#define MAGNITUDE_CAP 1000
_Static_assert(MAGNITUDE_CAP * 10 + 9 <= UINT16_MAX, "the magnitude must not wrap before the cap");

/* board_answer without its '\n', which ends the line. */
#define ANSWER_LENGTH (sizeof BOARD_ANSWER - 2)

static void start_line(board_parser* p)
{
    p->state = LINE_EMPTY;
    p->length = 0;
    p->negative = 0;
    p->cr_pending = 0;
    p->magnitude = 0;
}

void board_parser_init(board_parser* p, uint8_t pan, uint8_t tilt)
{
    p->angle[BOARD_PAN] = pan;
    p->angle[BOARD_TILT] = tilt;
    p->axis = BOARD_PAN;
    p->line_axis = BOARD_PAN;
    p->cut_lines = 0;
    p->heard = 0;
    p->last_ms = 0;
    start_line(p);
}

/* What the line is once `byte`, its length-th byte, has joined it. */
static uint8_t next_state(const board_parser* p, uint8_t byte)
{
    const uint8_t digit = (uint8_t)(byte - '0');
    const uint8_t at = (uint8_t)(p->length - 1);
    switch (p->state) {
    case LINE_EMPTY:
        if (byte == '+' || byte == '-') return LINE_SIGN;
        if (byte == '?') return LINE_QUERY;
        if (byte == (uint8_t)board_answer[0]) return LINE_ANSWER;
        return digit <= 9 ? LINE_DIGITS : LINE_BAD;
    case LINE_SIGN:
    case LINE_DIGITS:
        return digit <= 9 ? LINE_DIGITS : LINE_BAD;
    case LINE_ANSWER:
        return at < ANSWER_LENGTH && byte == (uint8_t)board_answer[at] ? LINE_ANSWER : LINE_BAD;
    default: /* a query is the '?' alone */
        return LINE_BAD;
    }
}

static void take(board_parser* p, uint8_t byte)
{
    if (p->length <= BOARD_LINE_MAX) ++p->length;
    p->state = p->length > BOARD_LINE_MAX ? LINE_BAD : next_state(p, byte);
    if (p->state == LINE_SIGN) {
        p->negative = byte == '-';
    } else if (p->state == LINE_DIGITS) {
        p->magnitude = (uint16_t)(p->magnitude * 10 + (uint16_t)(byte - '0'));
        if (p->magnitude > MAGNITUDE_CAP) p->magnitude = MAGNITUDE_CAP;
    }
}

static uint8_t clamped(const board_parser* p)
{
    if (p->negative || p->magnitude < SERVO_MIN_ANGLE) return SERVO_MIN_ANGLE;
    if (p->magnitude > SERVO_MAX_ANGLE) return SERVO_MAX_ANGLE;
    return (uint8_t)p->magnitude;
}

static board_result how_the_line_ended(const board_parser* p)
{
    switch (p->state) {
    case LINE_DIGITS:
        return BOARD_SET;
    case LINE_QUERY:
        return BOARD_QUERY;
    case LINE_ANSWER:
        return p->length == ANSWER_LENGTH ? BOARD_ECHO : BOARD_MALFORMED;
    default:
        return BOARD_MALFORMED;
    }
}

static board_result end_line(board_parser* p)
{
    const board_result result = how_the_line_ended(p);
    if (result == BOARD_SET) p->angle[p->axis] = clamped(p);
    if (result == BOARD_SET || result == BOARD_MALFORMED) {
        p->line_axis = p->axis;
        p->axis = p->axis == BOARD_PAN ? BOARD_TILT : BOARD_PAN;
    }
    start_line(p);
    return result;
}

board_result board_parser_feed(board_parser* p, uint8_t byte, uint32_t now_ms)
{
    /* Unsigned difference: right across the clock's wrap. */
    if (p->heard && (uint32_t)(now_ms - p->last_ms) >= BOARD_SILENCE_MS) {
        if (p->length > 0 || p->cr_pending) ++p->cut_lines;
        start_line(p);
        p->axis = BOARD_PAN;
    }
    p->heard = 1;
    p->last_ms = now_ms;

    if (byte == '\n') return end_line(p);
    /* A '\r' not followed by the line's end belongs to the line. */
    if (p->cr_pending) {
        p->cr_pending = 0;
        take(p, '\r');
    }
    if (byte == '\r') {
        p->cr_pending = 1;
        return BOARD_PENDING;
    }
    take(p, byte);
    return BOARD_PENDING;
}
