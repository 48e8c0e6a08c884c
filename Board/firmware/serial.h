/* USART0 at 9600 baud, 8N1. The board reads the tracker's lines, and
   sends only the answers to queries, which the tracker never makes. */
#ifndef ORVISTO_SERIAL_H
#define ORVISTO_SERIAL_H

#include <stdint.h>

void serial_init(void);
/* Takes the oldest byte received; 0 when there is none. */
uint8_t serial_read(uint8_t* byte);
/* Non-zero while received bytes wait to be read. */
uint8_t serial_pending(void);
/* Queues the NUL-terminated text to be sent, in the background: all of it,
   or nothing (result 0) when the bytes still waiting leave too little room. */
uint8_t serial_write(const char* text);

#endif
