#include "Board/board_parser.h"

#include "Board/board_version.h"
#include "Board/servos.h"

const char board_answer[] = BOARD_ANSWER;

enum {
    LINE_EMPTY,  /* nothing yet */
    LINE_SIGN,   /* a sign, no digit yet */
    LINE_DIGITS, /* a whole number so far */
    LINE_POINT,  /* a whole number and '.', no digit after it yet */
    LINE_TENTHS, /* one digit after the '.' */
    LINE_CENTI,  /* two digits after the '.': the line must end */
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
    p->fraction = 0;
}

/* Hundredths to the nearest whole degree, halves up. */
static uint8_t whole_degrees(uint16_t centi) { return (uint8_t)((centi + 50) / 100); }

static void set_angle(board_parser* p, uint8_t axis, uint16_t centi)
{
    p->centi[axis] = centi;
    p->angle[axis] = whole_degrees(centi);
}

void board_parser_init(board_parser* p, uint8_t pan, uint8_t tilt)
{
    set_angle(p, BOARD_PAN, (uint16_t)(pan * 100));
    set_angle(p, BOARD_TILT, (uint16_t)(tilt * 100));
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
        return digit <= 9 ? LINE_DIGITS : LINE_BAD;
    case LINE_DIGITS:
        if (byte == '.') return LINE_POINT;
        return digit <= 9 ? LINE_DIGITS : LINE_BAD;
    case LINE_POINT:
        return digit <= 9 ? LINE_TENTHS : LINE_BAD;
    case LINE_TENTHS:
        return digit <= 9 ? LINE_CENTI : LINE_BAD;
    case LINE_ANSWER:
        return at < ANSWER_LENGTH && byte == (uint8_t)board_answer[at] ? LINE_ANSWER : LINE_BAD;
    default: /* a query is the '?' alone; hundredths are the finest */
        return LINE_BAD;
    }
}

static void take(board_parser* p, uint8_t byte)
{
    if (p->length <= BOARD_LINE_MAX) ++p->length;
    p->state = p->length > BOARD_LINE_MAX ? LINE_BAD : next_state(p, byte);
    const uint8_t digit = (uint8_t)(byte - '0');
    switch (p->state) {
    case LINE_SIGN:
        p->negative = byte == '-';
        break;
    case LINE_DIGITS:
        p->magnitude = (uint16_t)(p->magnitude * 10 + digit);
        if (p->magnitude > MAGNITUDE_CAP) p->magnitude = MAGNITUDE_CAP;
        break;
    case LINE_TENTHS:
        p->fraction = (uint8_t)(digit * 10);
        break;
    case LINE_CENTI:
        p->fraction = (uint8_t)(p->fraction + digit);
        break;
    default:
        break;
    }
}

#define MIN_CENTI ((uint16_t)(SERVO_MIN_ANGLE * 100))
#define MAX_CENTI ((uint16_t)(SERVO_MAX_ANGLE * 100))

/* The line's angle in hundredths, clamped. The magnitude is checked before
   it is scaled, so that the cap's hundredths need not fit 16 bits. */
static uint16_t clamped(const board_parser* p)
{
    if (p->negative || p->magnitude < SERVO_MIN_ANGLE) return MIN_CENTI;
    if (p->magnitude > SERVO_MAX_ANGLE) return MAX_CENTI;
    const uint16_t centi = (uint16_t)(p->magnitude * 100 + p->fraction);
    return centi > MAX_CENTI ? MAX_CENTI : centi;
}

static board_result how_the_line_ended(const board_parser* p)
{
    switch (p->state) {
    case LINE_DIGITS:
    case LINE_TENTHS:
    case LINE_CENTI:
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
    if (result == BOARD_SET) set_angle(p, p->axis, clamped(p));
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
