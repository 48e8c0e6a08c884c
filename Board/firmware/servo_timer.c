/* Timer1 counts freely (normal mode) and each channel's compare match drives
   its pin in hardware: "set on match" starts a pulse, "clear on match" ends
   it. The compare interrupt only programs the next edge, so interrupt
   latency (the serial receive, say) never moves an edge; it just has to come
   before that edge, which is at least half a millisecond away. */
#include "Board/firmware/servo_timer.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/atomic.h>

#include "Board/board_parser.h"
#include "Board/servos.h"

#define TICKS_PER_US (TIMER1_TICKS_PER_MS / 1000)
#define FRAME_TICKS ((uint16_t)(SERVO_FRAME_US * TICKS_PER_US))
/* Tilt pulses start half a frame after pan's, so the two servos never draw
   their starting current at once. */
#define TILT_OFFSET_TICKS (FRAME_TICKS / 2)
#define FIRST_EDGE_TICKS 100

/* Pulse lengths in ticks, as asked for and as being sent this frame. */
static volatile uint16_t wanted[2];
static uint16_t sending[2];

/* 544 + centi * (2400 - 544) / 18000 us, rounded to the nearest tick: for
   whole degrees the ticks of 544 + angle * (2400 - 544) / 180 us. No tick
   lies half-way between two, so the rounding's direction at a tie never
   matters. */
#define CENTI_PER_HALF_TURN 18000UL
static uint16_t ticks_for(uint16_t centi)
{
    const uint32_t span = SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US;
    const uint32_t scaled =
        TICKS_PER_US
        * ((uint32_t)SERVO_PULSE_AT_0_US * CENTI_PER_HALF_TURN + (uint32_t)centi * span);
    return (uint16_t)((scaled + CENTI_PER_HALF_TURN / 2) / CENTI_PER_HALF_TURN);
}

void servo_init(uint16_t pan, uint16_t tilt)
{
    wanted[BOARD_PAN] = ticks_for(pan);
    wanted[BOARD_TILT] = ticks_for(tilt);

    PORTB &= (uint8_t) ~(_BV(PB1) | _BV(PB2));
    DDRB |= _BV(PB1) | _BV(PB2);
    /* Both pins rise at their first match. */
    TCCR1A = _BV(COM1A1) | _BV(COM1A0) | _BV(COM1B1) | _BV(COM1B0);
    TCNT1 = 0;
    OCR1A = FIRST_EDGE_TICKS;
    OCR1B = FIRST_EDGE_TICKS + TILT_OFFSET_TICKS;
    TIFR1 = _BV(OCF1A) | _BV(OCF1B);
    TIMSK1 = _BV(OCIE1A) | _BV(OCIE1B);
    TCCR1B = _BV(CS11); /* F_CPU / 8 */
}

void servo_set(uint8_t axis, uint16_t centi)
{
    const uint16_t ticks = ticks_for(centi);
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { wanted[axis] = ticks; }
}

/* The pulse's length is taken as it starts, so a change made in the middle
   of a pulse never cuts it short or stretches it. */
ISR(TIMER1_COMPA_vect)
{
    if (TCCR1A & _BV(COM1A0)) { /* the pin has just risen */
        sending[BOARD_PAN] = wanted[BOARD_PAN];
        TCCR1A &= (uint8_t)~_BV(COM1A0);
        OCR1A += sending[BOARD_PAN];
    } else { /* it has just fallen */
        TCCR1A |= _BV(COM1A0);
        OCR1A += (uint16_t)(FRAME_TICKS - sending[BOARD_PAN]);
    }
}

ISR(TIMER1_COMPB_vect)
{
    if (TCCR1A & _BV(COM1B0)) {
        sending[BOARD_TILT] = wanted[BOARD_TILT];
        TCCR1A &= (uint8_t)~_BV(COM1B0);
        OCR1B += sending[BOARD_TILT];
    } else {
        TCCR1A |= _BV(COM1B0);
        OCR1B += (uint16_t)(FRAME_TICKS - sending[BOARD_TILT]);
    }
}
