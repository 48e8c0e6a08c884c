/* Milliseconds since power-on, read from Timer1's free-running count. */
#ifndef ORVISTO_CLOCK_H
#define ORVISTO_CLOCK_H

#include <stdint.h>

/* Must be called at least once every 32 ms, before Timer1's count wraps
   twice; the servo interrupts wake the main loop far more often. */
uint32_t clock_ms(void);

#endif
