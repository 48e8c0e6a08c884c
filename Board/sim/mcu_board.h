// The simulated microcontroller board as a device: the firmware runs on a
// thread of its own in step with wall time, its serial input is a
// pseudo-terminal, and its servo pulses are measured as they come.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Board/sim/dtr_line.h"
#include "Board/sim/mcu.h"
#include "Board/sim/serial_pty.h"
#include "Board/sim/udev_rule.h"

// The last complete pulse of each servo and the time between the starts of
// its last two pulses, in microseconds of the microcontroller's time; 0
// until measured.
struct ServoPulses {
    double pan_us = 0, tilt_us = 0;
    double pan_period_us = 0, tilt_period_us = 0;
};

struct McuBoardSettings {
    // The bootloader's wait after each reset, before the firmware starts.
    double boot_wait_ms = Mcu::kBootWaitUs / 1000;
    // The udev rule whose RUN command the port gets when the board is
    // plugged in, as on a machine with the rule installed. Empty: none, and
    // the port stays as the kernel makes a serial port, HUPCL on.
    std::string udev_rule = rule_beside_program();
    // Told, on the board's thread, each byte the running firmware receives.
    std::function<void(std::uint8_t)> on_receive;
};

// Like an Uno, the board resets whenever DTR rises: on the first open after
// it is plugged in, and on every open after a close with HUPCL set.
class McuBoard {
public:
    // Called on the board's thread when a pulse width has changed by more
    // than the timer's resolution after power-on.
    using ChangeHandler = std::function<void(const ServoPulses&)>;

    // Powers the board on and plugs it in, so that pulses() has both
    // servos' first pulses from the start, after any reset the plug-in
    // caused. Throws std::runtime_error when the firmware cannot be loaded,
    // no pseudo-terminal can be had, or the rule cannot be read or fails.
    explicit McuBoard(const std::string& elf_path, const McuBoardSettings& settings = {},
                      ChangeHandler on_change = nullptr);
    ~McuBoard();
    McuBoard(const McuBoard&) = delete;
    McuBoard& operator=(const McuBoard&) = delete;

    // The board's serial device, such as /dev/pts/3. It has the settings
    // of a fresh serial port, as the kernel makes them.
    const std::string& path() const { return pty_.path(); }
    ServoPulses pulses() const;
    // Empty while the firmware runs; why it stopped otherwise.
    std::string failure() const;

private:
    void plug_in(const McuBoardSettings& settings);
    void run();
    void wait_for_the_port();
    void pulse_ended();
    void read_line_input();

    Mcu mcu_;
    ChangeHandler on_change_;
    bool powered_on_ = false;  // set before the thread starts
    SerialPty pty_;
    DtrLine dtr_{pty_};

    mutable std::mutex mutex_;
    ServoPulses pulses_;
    ServoPulses reported_;
    std::string failure_;

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A --boot-wait value: whole milliseconds, 0 to kMaxBootWaitMs.
constexpr long kMaxBootWaitMs = 60'000;
bool parse_boot_wait_ms(const std::string& text, double& ms);

// Angle in degrees that a pulse width encodes under the hobby-servo
// convention (544 us at 0, 2400 us at 180).
double angle_for_pulse(double pulse_us);
