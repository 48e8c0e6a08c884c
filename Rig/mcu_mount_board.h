// The board's firmware on its simulated microcontroller as the mount's
// board: the servos turn toward the angles that its measured pulse widths
// encode.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Board/sim/mcu_settings.h"
#include "Rig/mount_board.h"
#include "Rig/sim_clock.h"

class McuMountBoard : public MountBoard {
public:
    // Called with the angles whenever the pulses change, after the mount's
    // own listener; may be empty.
    using PrintHandler = std::function<void(ServoAngles)>;

    // On a stepped clock the firmware runs as the clock is stepped, on
    // the steady clock in wall time. Throws std::runtime_error when the
    // firmware cannot be loaded or the board cannot be plugged in, and
    // always in a build without the simulated microcontroller.
    McuMountBoard(const std::string& elf_path, const McuBoardSettings& settings,
                  PrintHandler on_change, SimClock& clock);
    ~McuMountBoard() override;

    std::string device_path() const override;
    ServoAngles commanded() const override;
    void on_command(CommandListener listener) override;
    std::optional<ServoPulses> pulses() const override;

    // The whole degrees closest to what the pulses encode, as the
    // simulator prints them.
    static ServoAngles angles_for(const ServoPulses& pulses)
    {
        return {std::round(angle_for_pulse(pulses.pan_us)),
                std::round(angle_for_pulse(pulses.tilt_us))};
    }

private:
    // The microcontroller and the listeners: what a build without simavr
    // leaves out.
    struct Wiring;
    std::unique_ptr<Wiring> wiring_;
};
