/*
 * Turns the pulses a simulated board reports into whole-degree angles and passes each change on to
 * up to two callbacks, on the board's thread.
 */
#include "mcu_mount_board.h"

#include <cmath>

McuMountBoard::McuMountBoard(const std::string& elf_path, const McuBoardSettings& settings,
                             PrintHandler on_change)
    : on_change_(std::move(on_change)),
      board_(elf_path, settings, [this](const ServoPulses& pulses) { changed(pulses); })
{
}

ServoAngles McuMountBoard::angles_for(const ServoPulses& pulses)
{
    return {static_cast<int>(std::lround(angle_for_pulse(pulses.pan_us))),
            static_cast<int>(std::lround(angle_for_pulse(pulses.tilt_us)))};
}

void McuMountBoard::on_command(CommandListener listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

// On the board's thread.
void McuMountBoard::changed(const ServoPulses& pulses)
{
    const ServoAngles angles = angles_for(pulses);
    CommandListener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock but called after its release, so a listener may itself call
        // on_command() without deadlock.
        listener = listener_;
    }
    if (listener) listener(angles);
    if (on_change_) on_change_(angles);
}
