/* The motor board's firmware: reads the tracker's text lines on the serial
   port and drives the pan and tilt servos, and answers a query line with
   its name and version. It powers on where the tracker's angles start, so
   that the mount stands where the tracker believes it is. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>

#include "Board/board_parser.h"
#include "Board/firmware/clock.h"
#include "Board/firmware/serial.h"
#include "Board/firmware/servo_timer.h"
#include "Board/servos.h"

/* Sleeps until the next interrupt, unless a byte is already waiting. */
static void idle(void)
{
    cli();
    if (!serial_pending()) {
        sleep_enable();
        sei(); /* the instruction after sei runs before any interrupt */
        sleep_cpu();
        sleep_disable();
    }
    sei();
}

int main(void)
{
    /* An old bootloader may start us with the watchdog still running. */
    MCUSR = 0;
    wdt_disable();

    board_parser parser;
    board_parser_init(&parser, START_PAN, START_TILT);
    servo_init(parser.centi[BOARD_PAN], parser.centi[BOARD_TILT]);
    serial_init();
    /* avr-libc's macro masks the register in int: the value fits its byte. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
    set_sleep_mode(SLEEP_MODE_IDLE);
#pragma GCC diagnostic pop
    sei();

    for (;;) {
        const uint32_t now = clock_ms();
        uint8_t byte;
        while (serial_read(&byte)) {
            const board_result result = board_parser_feed(&parser, byte, now);
            if (result == BOARD_SET)
                servo_set(parser.line_axis, parser.centi[parser.line_axis]);
            else if (result == BOARD_QUERY)
                serial_write(board_answer);
        }
        idle();
    }
}
