#include "Rig/mcu_mount_board.h"

#include <chrono>
#include <mutex>

#include "Board/sim/mcu_board.h"

struct McuMountBoard::Wiring {
    Wiring(const std::string& elf_path, const McuBoardSettings& settings, PrintHandler print,
           SimClock& clock)
        : on_change(std::move(print)),
          board(
              elf_path, settings, [this](const ServoPulses& pulses) { changed(pulses); },
              clock.stepped() ? McuBoard::Pace::driven : McuBoard::Pace::wall_time)
    {
        if (!clock.stepped()) return;
        const SimClock::time_point plugged_in = clock.now();
        clock.follow([this, plugged_in](SimClock::time_point t) {
            board.advance_to(std::chrono::duration<double>(t - plugged_in).count());
        });
        followed = &clock;
    }
    // The clock, which outlives the board, steps it no more.
    ~Wiring()
    {
        if (followed) followed->follow(nullptr);
    }

    // On the board's thread, or the clock's stepper.
    void changed(const ServoPulses& pulses)
    {
        const ServoAngles angles = angles_for(pulses);
        CommandListener copy;
        {
            std::lock_guard<std::mutex> lock(mutex);
            copy = listener;
        }
        if (copy) copy(angles);
        if (on_change) on_change(angles);
    }

    PrintHandler on_change;
    SimClock* followed = nullptr;  // a stepped clock, which steps the board
    std::mutex mutex;
    CommandListener listener;
    McuBoard board;  // last: its thread stops before the rest goes
};

McuMountBoard::McuMountBoard(const std::string& elf_path, const McuBoardSettings& settings,
                             PrintHandler on_change, SimClock& clock)
    : wiring_(std::make_unique<Wiring>(elf_path, settings, std::move(on_change), clock))
{
}

McuMountBoard::~McuMountBoard() = default;

std::string McuMountBoard::device_path() const { return wiring_->board.path(); }

ServoAngles McuMountBoard::commanded() const { return angles_for(wiring_->board.pulses()); }

std::optional<ServoPulses> McuMountBoard::pulses() const { return wiring_->board.pulses(); }

void McuMountBoard::on_command(CommandListener listener)
{
    std::lock_guard<std::mutex> lock(wiring_->mutex);
    wiring_->listener = std::move(listener);
}
