#include "serial.h"

#include <avr/interrupt.h>
#include <avr/io.h>

#define BAUD 9600
#include <util/setbaud.h>

/* A power of two, so the indices wrap with a mask. One byte of it is never
   used, to tell full from empty. */
#define RING_SIZE 64
#define RING_MASK (RING_SIZE - 1)

static volatile uint8_t ring[RING_SIZE];
static volatile uint8_t head;  /* written by the interrupt only */
static volatile uint8_t tail;  /* written by serial_read only */

void serial_init(void)
{
    UBRR0H = UBRRH_VALUE;
    UBRR0L = UBRRL_VALUE;
    /* Set both ways: a bootloader may leave double speed on. */
#if USE_2X
    UCSR0A |= _BV(U2X0);
#else
    UCSR0A &= (uint8_t)~_BV(U2X0);
#endif
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);  /* 8 data bits, no parity, 1 stop bit */
    UCSR0B = _BV(RXEN0) | _BV(RXCIE0);   /* no transmitter */
}

/* Bytes beyond a full ring are dropped: the silence after the message puts
   the next one right. */
ISR(USART_RX_vect)
{
    const uint8_t byte = UDR0;
    const uint8_t next = (uint8_t)((head + 1) & RING_MASK);
    if (next != tail) {
        ring[head] = byte;
        head = next;
    }
}

uint8_t serial_read(uint8_t* byte)
{
    if (tail == head) return 0;
    *byte = ring[tail];
    tail = (uint8_t)((tail + 1) & RING_MASK);
    return 1;
}

uint8_t serial_pending(void)
{
    return tail != head;
}
