#include "board_parser.h"

#include "servos.h"

enum {
    LINE_EMPTY,   /* nothing yet */
    LINE_SIGN,    /* a sign, no digit yet */
    LINE_DIGITS,  /* a whole number so far */
    LINE_BAD      /* malformed, whatever follows */
};

/* Anything above the servo range clamps alike: no need to count further. */
#define MAGNITUDE_CAP 1000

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

static void take(board_parser* p, uint8_t byte)
{
    const uint8_t digit = (uint8_t)(byte - '0');
    if (p->length <= BOARD_LINE_MAX) ++p->length;
    if (p->length > BOARD_LINE_MAX || p->state == LINE_BAD) {
        p->state = LINE_BAD;
        return;
    }
    if (p->state == LINE_EMPTY && (byte == '+' || byte == '-')) {
        p->negative = byte == '-';
        p->state = LINE_SIGN;
        return;
    }
    if (digit > 9) {
        p->state = LINE_BAD;
        return;
    }
    p->state = LINE_DIGITS;
    p->magnitude = (uint16_t)(p->magnitude * 10 + digit);
    if (p->magnitude > MAGNITUDE_CAP) p->magnitude = MAGNITUDE_CAP;
}

static uint8_t clamped(const board_parser* p)
{
    if (p->negative || p->magnitude < SERVO_MIN_ANGLE) return SERVO_MIN_ANGLE;
    if (p->magnitude > SERVO_MAX_ANGLE) return SERVO_MAX_ANGLE;
    return (uint8_t)p->magnitude;
}

static board_result end_line(board_parser* p)
{
    const uint8_t good = p->state == LINE_DIGITS;
    if (good) p->angle[p->axis] = clamped(p);
    p->line_axis = p->axis;
    p->axis = p->axis == BOARD_PAN ? BOARD_TILT : BOARD_PAN;
    start_line(p);
    return good ? BOARD_SET : BOARD_MALFORMED;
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
