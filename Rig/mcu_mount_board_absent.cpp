// McuMountBoard in a build without simavr (ORVISTO_BOARD=OFF): there is no
// microcontroller to run the firmware on, so no such board is ever made.
// orvisto-sim refuses --mcu before it would come here.
#include "Rig/mcu_mount_board.h"

#include <stdexcept>

struct McuMountBoard::Wiring {};

McuMountBoard::McuMountBoard(const std::string&, const McuBoardSettings&, PrintHandler, SimClock&)
{
    throw std::runtime_error(
        "this build has no simulated microcontroller (built with ORVISTO_BOARD=OFF)");
}

McuMountBoard::~McuMountBoard() = default;

// Unreachable: no board exists.
std::string McuMountBoard::device_path() const { return {}; }
ServoAngles McuMountBoard::commanded() const { return {}; }
std::optional<ServoPulses> McuMountBoard::pulses() const { return std::nullopt; }
void McuMountBoard::on_command(CommandListener) {}
