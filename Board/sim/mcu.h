// The motor board's firmware on a simulated ATmega328P at 16 MHz (simavr).
// Time here is the microcontroller's own: it moves only inside run_until(),
// so whoever drives it decides how it relates to any other clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "Board/sim/mcu_settings.h"
#include "Board/sim/pulse_meter.h"

struct avr_t;
struct avr_irq_t;

class Mcu {
public:
    static constexpr double kHz = 16e6;
    static constexpr double kCyclesPerUs = kHz / 1e6;
    // A byte on the wire at 9600 baud, 8N1: a start bit, 8 data bits, a stop bit.
    static constexpr std::uint64_t kCyclesPerByte =
        (static_cast<std::uint64_t>(kHz) * 10 + 9600 / 2) / 9600;
    // How long an Uno's bootloader waits for an upload after a reset.
    static constexpr double kBootWaitUs = kUnoBootWaitUs;

    // Loads the firmware and powers the microcontroller on. Throws
    // std::runtime_error when the file cannot be loaded or holds no AVR program.
    explicit Mcu(const std::string& elf_path, double boot_wait_us = kBootWaitUs);
    ~Mcu();
    Mcu(const Mcu&) = delete;
    Mcu& operator=(const Mcu&) = delete;

    std::uint64_t cycle() const;
    double now_us() const { return static_cast<double>(cycle()) / kCyclesPerUs; }
    // Runs until the cycle count reaches `cycle`. Throws std::runtime_error
    // if the firmware crashes or stops.
    void run_until(std::uint64_t cycle);
    void run_for_us(double us)
    {
        run_until(cycle() + static_cast<std::uint64_t>(us * kCyclesPerUs));
    }

    // Puts bytes on the board's serial input, back to back at the line's
    // speed, after any still on their way.
    void send(std::string_view bytes);
    // Bytes are still on their way to the USART.
    bool sending() const { return !line_.empty(); }
    std::size_t bytes_on_the_line() const { return line_.size(); }

    // The reset pin: the pins let go at once, and the firmware starts from
    // the beginning once the bootloader's wait is over. Bytes that come down
    // the line meanwhile are lost, as the bootloader takes them.
    void reset();
    // After a reset, until the firmware starts.
    bool in_bootloader() const;

    // The servo pins: pan on PB1 (D9), tilt on PB2 (D10).
    const PulseMeter& pan() const { return pan_; }
    const PulseMeter& tilt() const { return tilt_; }
    // Called inside run_until() whenever a pulse ends.
    void on_pulse_end(std::function<void()> handler) { on_pulse_end_ = std::move(handler); }
    // Called inside run_until() with each byte the firmware transmits, as
    // it starts out on the line.
    void on_transmit(std::function<void(std::uint8_t)> handler)
    {
        on_transmit_ = std::move(handler);
    }
    // Called inside run_until() with each byte that reaches the running
    // firmware's USART; not with those the bootloader takes.
    void on_receive(std::function<void(std::uint8_t)> handler) { on_receive_ = std::move(handler); }

private:
    static void pin_changed(avr_irq_t* irq, std::uint32_t value, void* param);
    static void receiver_ready(avr_irq_t* irq, std::uint32_t value, void* param);
    static void receiver_full(avr_irq_t* irq, std::uint32_t value, void* param);
    static void transmitted(avr_irq_t* irq, std::uint32_t value, void* param);
    static std::uint64_t deliver(avr_t* avr, std::uint64_t when, void* param);
    void start_delivery();
    void wait_in_bootloader(std::uint64_t cycle);

    avr_t* avr_ = nullptr;
    avr_irq_t* uart_in_ = nullptr;
    avr_irq_t* pins_[2] = {nullptr, nullptr};
    PulseMeter pan_{kCyclesPerUs}, tilt_{kCyclesPerUs};
    std::function<void()> on_pulse_end_;
    std::function<void(std::uint8_t)> on_transmit_;
    std::function<void(std::uint8_t)> on_receive_;

    std::deque<std::uint8_t> line_;  // bytes not yet delivered to the USART
    bool delivering_ = false;        // a delivery is scheduled
    bool receiver_full_ = false;     // the USART asked the line to wait

    std::uint64_t boot_wait_cycles_;
    std::uint64_t firmware_starts_ = 0;  // the cycle the bootloader hands over
};
