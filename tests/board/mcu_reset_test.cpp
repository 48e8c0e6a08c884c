// The simulated board's reset, in the microcontroller's own time, as a DTR
// rise gives it: the pins let go, the bootloader takes the bytes of its
// wait, then the firmware starts again and follows the messages.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "Board/sim/mcu.h"
#include "tests/board/pulse_for.h"

namespace {

const std::string kFirmware = ORVISTO_BUILD_DIR "/board/orvisto-board.elf";
constexpr double kPowerOnUs = 45'000;
const double kByteUs = Mcu::kCyclesPerByte / Mcu::kCyclesPerUs;

// Each message of a stream its own, as the terminal delivers it.
int pan_of(int i) { return 30 + i; }
int tilt_of(int i) { return 130 - i; }
std::string message(int i)
{
    return std::to_string(pan_of(i)) + "\r\n" + std::to_string(tilt_of(i)) + "\r\n";
}

bool near(double width_us, int angle) { return std::abs(width_us - pulse_for(angle)) <= 2; }

TEST(McuReset, TheMessagesOnTheLineDuringTheBootloadersWaitAreLost)
{
    // A message every 50 ms, 9.4 ms on the line and a silence.
    constexpr double kEveryUs = 50'000;
    constexpr int kMessages = 60;
    struct Case {
        const char* name;
        double reset_at_us;  // from the first message
        double boot_wait_us;
    };
    // Between two messages, the reset comes once the last one has reached
    // both servos: a pulse takes up to a 20 ms frame to carry it.
    const Case cases[] = {
        {"between_two_messages", 1'035'000, Mcu::kBootWaitUs},
        {"in_the_middle_of_a_message", 1'003'000, Mcu::kBootWaitUs},
        {"a_shorter_wait", 1'035'000, 300'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mcu mcu(kFirmware, c.boot_wait_us);
        mcu.run_for_us(kPowerOnUs);
        const double start_us = mcu.now_us();
        bool reset = false;
        std::set<int> lost, expected_lost;
        for (int i = 0; i < kMessages; ++i) {
            const double sent_us = i * kEveryUs;
            mcu.send(message(i));
            const double next_us = sent_us + kEveryUs;
            if (!reset && c.reset_at_us < next_us) {
                mcu.run_for_us(start_us + c.reset_at_us - mcu.now_us());
                mcu.reset();
                reset = true;
            }
            mcu.run_for_us(start_us + next_us - mcu.now_us());
            if (!near(mcu.pan().width_us(), pan_of(i)) || !near(mcu.tilt().width_us(), tilt_of(i)))
                lost.insert(i);
            // Its bytes reach the USART one byte time apart.
            const double first_us = sent_us + kByteUs;
            const double last_us = sent_us + message(i).size() * kByteUs;
            if (first_us < c.reset_at_us + c.boot_wait_us && last_us >= c.reset_at_us)
                expected_lost.insert(i);
        }
        EXPECT_EQ(lost, expected_lost);
        // About the wait's worth of the stream, then every message followed.
        EXPECT_NEAR(static_cast<double>(lost.size()), c.boot_wait_us / kEveryUs, 1.0);
        ASSERT_FALSE(lost.empty());
        EXPECT_LT(*lost.rbegin() + 10, kMessages);
    }
}

// A burst longer than the bootloader's wait is on the line at the reset:
// the bytes of the wait are lost, and the rest keeps coming to the firmware
// once it runs, with nothing more written.
TEST(McuReset, TheBytesStillOnTheLineAfterTheWaitReachTheFirmware)
{
    constexpr double kBootWaitUs = 50'000;
    // Pan and tilt alike, so that a line cut by the wait leaves the pairs
    // however they fall.
    std::string burst;
    for (int i = 0; i < 40; ++i) burst += "70\r\n70\r\n";  // some 400 ms on the line
    Mcu mcu(kFirmware, kBootWaitUs);
    mcu.run_for_us(kPowerOnUs);
    mcu.send(burst);
    mcu.run_for_us(20 * kByteUs);
    mcu.reset();
    mcu.run_for_us(kBootWaitUs);
    const std::size_t after_the_wait = mcu.bytes_on_the_line();
    ASSERT_GT(after_the_wait, burst.size() / 2);
    EXPECT_LT(after_the_wait, burst.size() - (20 + kBootWaitUs / kByteUs) + 2)
        << "lost in the wait";

    mcu.run_for_us(after_the_wait * kByteUs + kPowerOnUs);
    EXPECT_FALSE(mcu.sending());
    EXPECT_TRUE(near(mcu.pan().width_us(), 70)) << mcu.pan().width_us();
    EXPECT_TRUE(near(mcu.tilt().width_us(), 70)) << mcu.tilt().width_us();
}

// The reset comes in the middle of a pan pulse, which no servo takes for
// a width.
TEST(McuReset, ThePinsRestUntilTheFirmwareStartsAgainAtItsPowerOnPose)
{
    Mcu mcu(kFirmware);
    double narrowest_us = 1e9, widest_us = 0, pan_ended_us = 0;
    mcu.on_pulse_end([&] {
        for (const PulseMeter* meter : {&mcu.pan(), &mcu.tilt()}) {
            if (meter->pulses() == 0) continue;
            narrowest_us = std::min(narrowest_us, meter->width_us());
            widest_us = std::max(widest_us, meter->width_us());
        }
        if (mcu.pan().pulses() > 0) pan_ended_us = mcu.now_us();
    });
    mcu.run_for_us(kPowerOnUs);
    mcu.send("70\r\n110\r\n");
    mcu.run_for_us(kPowerOnUs + 10'000);
    ASSERT_TRUE(near(mcu.pan().width_us(), 70) && near(mcu.tilt().width_us(), 110));
    // Half a pan pulse into the next frame.
    mcu.run_for_us(pan_ended_us + 20'000 - mcu.pan().width_us() / 2 - mcu.now_us());

    const long pan_pulses = mcu.pan().pulses(), tilt_pulses = mcu.tilt().pulses();
    mcu.reset();
    mcu.run_for_us(Mcu::kBootWaitUs - 1'000);
    EXPECT_EQ(mcu.pan().pulses(), pan_pulses);
    EXPECT_EQ(mcu.tilt().pulses(), tilt_pulses);

    mcu.run_for_us(1'000 + kPowerOnUs);
    EXPECT_GT(mcu.pan().pulses(), pan_pulses);
    EXPECT_GT(mcu.tilt().pulses(), tilt_pulses);
    EXPECT_TRUE(near(mcu.pan().width_us(), START_PAN));
    EXPECT_TRUE(near(mcu.tilt().width_us(), START_TILT));
    EXPECT_NEAR(mcu.pan().period_us(), 20'000, 200);
    // Every width one a servo takes, the firmware's setting up its timer
    // again included.
    EXPECT_GT(narrowest_us, pulse_for(0));
    EXPECT_LT(widest_us, pulse_for(180));
}

}  // namespace
