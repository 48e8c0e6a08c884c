#include "Board/firmware/serial.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <string.h>

#define BAUD 9600
#include <util/setbaud.h>

/* Powers of two, so the indices wrap with a mask. One byte of each ring is
   never used, to tell full from empty. The transmit ring holds a whole
   answer while the one before it is still going out. */
#define RX_SIZE 64
#define RX_MASK (RX_SIZE - 1)
#define TX_SIZE 32
#define TX_MASK (TX_SIZE - 1)

static volatile uint8_t rx_ring[RX_SIZE];
static volatile uint8_t rx_head; /* written by the interrupt only */
static volatile uint8_t rx_tail; /* written by serial_read only */

static volatile uint8_t tx_ring[TX_SIZE];
static volatile uint8_t tx_head; /* written by serial_write only */
static volatile uint8_t tx_tail; /* written by the interrupt only */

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
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00); /* 8 data bits, no parity, 1 stop bit */
    UCSR0B = _BV(RXEN0) | _BV(RXCIE0) | _BV(TXEN0);
}

/* Bytes beyond a full ring are dropped: the silence after the message puts
   the next one right. */
ISR(USART_RX_vect)
{
    const uint8_t byte = UDR0;
    const uint8_t next = (uint8_t)((rx_head + 1) & RX_MASK);
    if (next != rx_tail) {
        rx_ring[rx_head] = byte;
        rx_head = next;
    }
}

uint8_t serial_read(uint8_t* byte)
{
    if (rx_tail == rx_head) return 0;
    *byte = rx_ring[rx_tail];
    rx_tail = (uint8_t)((rx_tail + 1) & RX_MASK);
    return 1;
}

uint8_t serial_pending(void) { return rx_tail != rx_head; }

/* The data register is free: the next byte, or quiet once there is none. */
ISR(USART_UDRE_vect)
{
    if (tx_tail == tx_head) {
        UCSR0B &= (uint8_t)~_BV(UDRIE0);
        return;
    }
    UDR0 = tx_ring[tx_tail];
    tx_tail = (uint8_t)((tx_tail + 1) & TX_MASK);
}

uint8_t serial_write(const char* text)
{
    const size_t length = strlen(text);
    const uint8_t room = (uint8_t)((tx_tail - tx_head - 1) & TX_MASK);
    if (length > room) return 0;
    uint8_t head = tx_head;
    for (size_t i = 0; i < length; ++i) {
        tx_ring[head] = (uint8_t)text[i];
        head = (uint8_t)((head + 1) & TX_MASK);
    }
    tx_head = head;
    /* Not atomic, but harmless: the interrupt clears the bit only on an
       empty ring, and a clearing that this write undoes costs it one more
       call, which finds the ring empty again. */
    UCSR0B |= _BV(UDRIE0);
    return 1;
}
