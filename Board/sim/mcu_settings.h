// The simulated board's files, its settings and its pulse convention, apart
// from the microcontroller itself: programs built without simavr still
// parse the options and name the firmware.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Board/sim/udev_rule.h"

// How long an Uno's bootloader waits for an upload after a reset.
constexpr double kUnoBootWaitUs = 1e6;

// board/orvisto-board.elf in the folder that holds the running program, as
// the build lays it out.
std::string firmware_beside_program();

struct McuBoardSettings {
    // The bootloader's wait after each reset, before the firmware starts.
    double boot_wait_ms = kUnoBootWaitUs / 1000;
    // The udev rule whose RUN command the port gets when the board is
    // plugged in, as on a machine with the rule installed. Empty: none, and
    // the port stays as the kernel makes a serial port, HUPCL on.
    std::string udev_rule = rule_beside_program();
    // Told, on the board's thread, each byte the running firmware receives.
    std::function<void(std::uint8_t)> on_receive;
};

// A --boot-wait value: whole milliseconds, 0 to kMaxBootWaitMs.
constexpr long kMaxBootWaitMs = 60'000;
bool parse_boot_wait_ms(const std::string& text, double& ms);

// The last complete pulse of each servo and the time between the starts of
// its last two pulses, in microseconds of the microcontroller's time; 0
// until measured.
struct ServoPulses {
    double pan_us = 0, tilt_us = 0;
    double pan_period_us = 0, tilt_period_us = 0;
};

// Angle in degrees that a pulse width encodes under the hobby-servo
// convention (544 us at 0, 2400 us at 180).
double angle_for_pulse(double pulse_us);
