// The board's firmware, the very orvisto-board.elf the build makes, on a
// simulated ATmega328P: bytes on its serial input, pulse widths on its pins.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcu.h"
#include "pulse_for.h"

namespace {

const std::string kFirmware = ORVISTO_BUILD_DIR "/board/orvisto-board.elf";

// Bytes put on the line back to back, then a wait before the next ones.
struct Burst {
    std::string bytes;
    double then_ms;
};

std::string message(int pan, int tilt) { return std::to_string(pan) + "\r\n" + std::to_string(tilt) + "\r\n"; }

std::string burst_of_messages(int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += message(30 + i % 100, 130 - i % 100);
    return bytes + message(77, 123);
}

TEST(Firmware, PulseWidthsFollowTheLines)
{
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        int pan, tilt;
    };
    const Case cases[] = {
        {"power_on_rest", {}, 60, 100},
        {"crlf", {{"70\r\n110\r\n", 0}}, 70, 110},
        {"rest_message_crlf", {{"70\r\n110\r\n", 100}, {"60\r\n100\r\n", 0}}, 60, 100},
        {"lf", {{"70\n110\n", 0}}, 70, 110},
        {"clamps_low", {{"29\r\n-40\r\n", 0}}, 30, 30},
        {"clamps_high", {{"131\r\n99999999999\r\n", 0}}, 130, 130},
        {"malformed_pan_good_tilt", {{"7x\r\n110\r\n", 0}}, 60, 110},
        {"silence_in_the_middle_of_a_pair", {{"70\r\n", 25}, {"110\r\n", 0}}, 110, 100},
        {"lone_pan_then_a_message", {{"70\r\n", 100}, {"80\r\n120\r\n", 0}}, 80, 120},
        {"hundred_messages_without_a_silence", {{burst_of_messages(100), 0}}, 77, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mcu mcu(kFirmware);
        mcu.run_for_us(30'000);
        for (const Burst& b : c.bursts) {
            mcu.send(b.bytes);
            // The bytes take their time on the line: 10 bits each at 9600 baud.
            while (mcu.sending()) mcu.run_for_us(100);
            mcu.run_for_us(b.then_ms * 1000);
        }
        // Two whole frames with the last setting.
        mcu.run_for_us(45'000);
        EXPECT_NEAR(mcu.pan().width_us(), pulse_for(c.pan), 2);
        EXPECT_NEAR(mcu.tilt().width_us(), pulse_for(c.tilt), 2);
    }
}

TEST(Firmware, PowersOnAtTheRestPulses)
{
    Mcu mcu(kFirmware);
    mcu.run_for_us(50'000);
    EXPECT_NEAR(mcu.pan().width_us(), 1162, 2);
    EXPECT_NEAR(mcu.tilt().width_us(), 1575, 2);
}

TEST(Firmware, OnePulseEvery20Ms)
{
    Mcu mcu(kFirmware);
    mcu.run_for_us(100'000);
    EXPECT_NEAR(mcu.pan().period_us(), 20'000, 200);
    EXPECT_NEAR(mcu.tilt().period_us(), 20'000, 200);
}

// The serial line's interrupts never move an edge: while a long stream of
// the same message comes in, every pulse is as long as the first.
TEST(Firmware, SerialTrafficDoesNotJitterThePulses)
{
    Mcu mcu(kFirmware);
    std::vector<double> pan, tilt;
    mcu.on_pulse_end([&] {
        if (mcu.pan().pulses() > static_cast<long>(pan.size())) pan.push_back(mcu.pan().width_us());
        if (mcu.tilt().pulses() > static_cast<long>(tilt.size())) tilt.push_back(mcu.tilt().width_us());
    });
    std::string stream;
    for (int i = 0; i < 100; ++i) stream += "60\r\n100\r\n";
    mcu.send(stream);
    while (mcu.sending()) mcu.run_for_us(100);
    ASSERT_GE(pan.size(), 49u);
    const auto spread = [](const std::vector<double>& widths) {
        const auto [low, high] = std::minmax_element(widths.begin(), widths.end());
        return *high - *low;
    };
    EXPECT_LT(spread(pan), 0.5);
    EXPECT_LT(spread(tilt), 0.5);
}

}  // namespace
