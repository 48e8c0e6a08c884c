/* The two servos on Timer1's output-compare pins: pan on OC1A (PB1, Arduino
   D9), tilt on OC1B (PB2, D10), one pulse every 20 ms each. */
#ifndef ORVISTO_SERVO_TIMER_H
#define ORVISTO_SERVO_TIMER_H

#include <stdint.h>

/* Timer1 runs free at F_CPU / 8: two ticks a microsecond at 16 MHz. The
   board's clock counts in these ticks too. */
#define TIMER1_TICKS_PER_MS (F_CPU / 8 / 1000)

/* Starts Timer1 with both servos at these angles, in hundredths of a degree. */
void servo_init(uint16_t pan, uint16_t tilt);
/* The next pulse of servo `axis` (BOARD_PAN or BOARD_TILT) is for `centi`
   hundredths of a degree. */
void servo_set(uint8_t axis, uint16_t centi);

#endif
