// The board's firmware on its simulated microcontroller as the mount's
// board: the servos turn toward the angles that its measured pulse widths
// encode.
#pragma once

#include <mutex>
#include <string>

#include "mcu_board.h"
#include "mount_board.h"

class McuMountBoard : public MountBoard {
public:
    // Called with the angles whenever the pulses change, after the mount's
    // own listener; may be empty.
    using PrintHandler = std::function<void(ServoAngles)>;

    // Throws std::runtime_error when the firmware cannot be loaded or the
    // board cannot be plugged in.
    explicit McuMountBoard(const std::string& elf_path, const McuBoardSettings& settings = {},
                           PrintHandler on_change = nullptr);

    std::string device_path() const override { return board_.path(); }
    ServoAngles commanded() const override { return angles_for(board_.pulses()); }
    void on_command(CommandListener listener) override;

    ServoPulses pulses() const { return board_.pulses(); }

    // The whole degrees closest to what the pulses encode.
    static ServoAngles angles_for(const ServoPulses& pulses);

private:
    void changed(const ServoPulses& pulses);

    PrintHandler on_change_;
    std::mutex mutex_;
    CommandListener listener_;
    McuBoard board_;  // last: its thread stops before the rest goes
};
