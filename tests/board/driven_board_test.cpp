// The simulated board driven by its caller's clock, as orvisto-sim-stepped
// drives it: it runs no cycle of its own, and what comes down its port is
// taken as the driver moves its time on.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "Board/sim/mcu_board.h"
#include "tests/board/pulse_for.h"

namespace {

const std::string kFirmware = ORVISTO_BUILD_DIR "/board/orvisto-board.elf";

bool at(const ServoPulses& p, int pan, int tilt)
{
    return std::abs(p.pan_us - pulse_for(pan)) <= 2 && std::abs(p.tilt_us - pulse_for(tilt)) <= 2;
}

TEST(DrivenMcuBoard, TakesAMessageAsItsDriverMovesTimeOn)
{
    McuBoardSettings settings;
    settings.udev_rule.clear();
    settings.boot_wait_ms = 0;  // the open's reset: the firmware starts again at once
    McuBoard board(kFirmware, settings, nullptr, McuBoard::Pace::driven);
    const int port = open(board.path().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(port, 0);
    // Past the reset, the firmware's start and its first pulses.
    board.advance_to(0.5);
    ASSERT_TRUE(at(board.pulses(), START_PAN, START_TILT))
        << board.pulses().pan_us << " " << board.pulses().tilt_us;
    const std::string message = "30\n130\n";  // as the tracker writes it
    ASSERT_EQ(write(port, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    // Less than the first byte's time on the line.
    board.advance_to(0.5005);
    EXPECT_TRUE(at(board.pulses(), START_PAN, START_TILT));
    // The bytes at 9600 baud and a pulse frame of 20 ms.
    board.advance_to(0.6);
    EXPECT_TRUE(at(board.pulses(), 30, 130))
        << board.pulses().pan_us << " " << board.pulses().tilt_us;
    EXPECT_EQ(board.failure(), "");
    close(port);
}

}  // namespace
