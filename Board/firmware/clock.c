#include "Board/firmware/clock.h"

#include <avr/io.h>
#include <util/atomic.h>

#include "Board/firmware/servo_timer.h"

uint32_t clock_ms(void)
{
    static uint16_t last_count;
    static uint32_t spare_ticks; /* less than a millisecond's worth */
    static uint32_t ms;

    uint16_t count;
    /* A 16-bit read goes through the register the compare interrupts also
       use for their 16-bit writes. */
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { count = TCNT1; }
    spare_ticks += (uint16_t)(count - last_count);
    last_count = count;
    while (spare_ticks >= TIMER1_TICKS_PER_MS) {
        spare_ticks -= TIMER1_TICKS_PER_MS;
        ++ms;
    }
    return ms;
}
