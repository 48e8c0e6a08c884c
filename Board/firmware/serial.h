/* USART0 at 9600 baud, 8N1, receive only: the board answers nothing, as the
   host never reads and its tty would echo the answer back as input. */
#ifndef ORVISTO_SERIAL_H
#define ORVISTO_SERIAL_H

#include <stdint.h>

void serial_init(void);
/* Takes the oldest byte received; 0 when there is none. */
uint8_t serial_read(uint8_t* byte);
/* Non-zero while received bytes wait to be read. */
uint8_t serial_pending(void);

#endif
