// The simulated microcontroller board as a device: the firmware runs on a
// thread of its own in step with wall time, or as far as its driver runs it,
// its serial input is a pseudo-terminal, and its servo pulses are measured
// as they come.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Board/sim/dtr_line.h"
#include "Board/sim/mcu.h"
#include "Board/sim/mcu_settings.h"
#include "Board/sim/serial_pty.h"

// Like an Uno, the board resets whenever DTR rises: on the first open after
// it is plugged in, and on every open after a close with HUPCL set.
class McuBoard {
public:
    // Called on the board's thread (a driven board's: inside advance_to())
    // when a pulse width has changed by more than the timer's resolution
    // after power-on.
    using ChangeHandler = std::function<void(const ServoPulses&)>;
    // What moves the board's time: its own thread, in step with wall time,
    // or whoever calls advance_to(), in its compute time alone.
    enum class Pace { wall_time, driven };

    // Powers the board on and plugs it in, so that pulses() has both
    // servos' first pulses from the start, after any reset the plug-in
    // caused. Throws std::runtime_error when the firmware cannot be loaded,
    // no pseudo-terminal can be had, or the rule cannot be read or fails.
    explicit McuBoard(const std::string& elf_path, const McuBoardSettings& settings = {},
                      ChangeHandler on_change = nullptr, Pace pace = Pace::wall_time);
    ~McuBoard();
    McuBoard(const McuBoard&) = delete;
    McuBoard& operator=(const McuBoard&) = delete;

    // The board's serial device, such as /dev/pts/3. It has the settings
    // of a fresh serial port, as the kernel makes them.
    const std::string& path() const { return pty_.path(); }
    ServoPulses pulses() const;
    // Empty while the firmware runs; why it stopped otherwise.
    std::string failure() const;
    // A driven board: runs it until `s` seconds after it was plugged in,
    // taking in the port's opens and bytes a slice at a time, as its thread
    // would. Once the firmware has stopped it runs no more.
    void advance_to(double s);

private:
    void plug_in(const McuBoardSettings& settings);
    void run();
    void run_slice(std::uint64_t until_cycle);
    std::uint64_t cycle_at(double s) const;
    void stopped(const std::exception& e);
    void wait_for_the_port();
    void pulse_ended();
    void read_line_input();

    Mcu mcu_;
    ChangeHandler on_change_;
    bool powered_on_ = false;  // set before the thread starts
    std::uint64_t plugged_in_cycle_ = 0;
    SerialPty pty_;
    DtrLine dtr_{pty_};

    mutable std::mutex mutex_;
    ServoPulses pulses_;
    ServoPulses reported_;
    std::string failure_;
    std::mutex drive_;  // a driven board's: one advance_to() at a time

    std::atomic<bool> stop_{false};
    std::thread thread_;
};
