// The board's firmware, the very orvisto-board.elf the build makes, on a
// simulated ATmega328P: bytes on its serial input, pulse widths on its pins,
// bytes on its serial output.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Board/board_version.h"
#include "Board/sim/mcu.h"
#include "tests/board/fraction_lines.h"
#include "tests/board/pulse_for.h"

namespace {

const std::string kFirmware = ORVISTO_BUILD_DIR "/board/orvisto-board.elf";
const std::string kAnswer = "orvisto-board " BOARD_FIRMWARE_VERSION "\n";
// The timer ticks every half microsecond, eight cycles. simavr may put an
// edge a cycle early or late, by when the interrupt rewrote its compare
// register; widths and phases are checked to that cycle.
constexpr double kCycleUs = 1 / Mcu::kCyclesPerUs;

// Bytes put on the line back to back, then a wait before the next ones.
struct Burst {
    std::string bytes;
    double then_ms;
};

std::string message(int pan, int tilt)
{
    return std::to_string(pan) + "\r\n" + std::to_string(tilt) + "\r\n";
}

std::string burst_of_messages(int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += message(30 + i % 100, 130 - i % 100);
    return bytes + message(77, 123);
}

// The bytes take their time on the line: 10 bits each at 9600 baud.
void put(Mcu& mcu, const Burst& b)
{
    mcu.send(b.bytes);
    while (mcu.sending()) mcu.run_for_us(100);
    mcu.run_for_us(b.then_ms * 1000);
}

// Every pulse of both servos, as it ends.
struct Pulse {
    double start_us, width_us;
};
struct PulseLog {
    std::vector<Pulse> pan, tilt;

    explicit PulseLog(Mcu& mcu)
    {
        mcu.on_pulse_end([this, &mcu] {
            record(mcu.pan(), pan, mcu.now_us());
            record(mcu.tilt(), tilt, mcu.now_us());
        });
    }
    static void record(const PulseMeter& meter, std::vector<Pulse>& log, double now_us)
    {
        if (meter.pulses() > static_cast<long>(log.size()))
            log.push_back({now_us - meter.width_us(), meter.width_us()});
    }
};

// What the board transmits, and runs on until `lines` whole lines have come
// or a simulated second has passed.
struct Transmitted {
    std::string bytes;

    explicit Transmitted(Mcu& mcu)
    {
        mcu.on_transmit([this](std::uint8_t byte) { bytes += static_cast<char>(byte); });
    }
    void wait_for_lines(Mcu& mcu, long lines) const
    {
        for (int step = 0; step < 10'000 && std::count(bytes.begin(), bytes.end(), '\n') < lines;
             ++step)
            mcu.run_for_us(100);
    }
};

TEST(Firmware, PulseWidthsFollowTheLines)
{
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        int pan, tilt;
    };
    const Case cases[] = {
        {"power_on_at_the_trackers_start", {}, 100, 100},
        {"crlf", {{"70\r\n110\r\n", 0}}, 70, 110},
        {"rest_message_crlf", {{"70\r\n110\r\n", 100}, {"60\r\n100\r\n", 0}}, 60, 100},
        {"lf", {{"70\n110\n", 0}}, 70, 110},
        {"clamps_low", {{"29\r\n-40\r\n", 0}}, 30, 30},
        {"clamps_high", {{"131\r\n99999999999\r\n", 0}}, 130, 130},
        {"beyond_16_bits", {{"65600\r\n65536\r\n", 0}}, 130, 130},
        {"malformed_pan_good_tilt", {{"7x\r\n110\r\n", 0}}, 100, 110},
        {"silence_in_the_middle_of_a_pair", {{"70\r\n", 25}, {"110\r\n", 0}}, 110, 100},
        {"lone_pan_then_a_message", {{"70\r\n", 100}, {"80\r\n120\r\n", 0}}, 80, 120},
        {"hundred_messages_without_a_silence", {{burst_of_messages(100), 0}}, 77, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mcu mcu(kFirmware);
        mcu.run_for_us(30'000);
        for (const Burst& b : c.bursts) put(mcu, b);
        // Two whole frames with the last setting.
        mcu.run_for_us(45'000);
        EXPECT_NEAR(mcu.pan().width_us(), tick_pulse_for(c.pan), kCycleUs);
        EXPECT_NEAR(mcu.tilt().width_us(), tick_pulse_for(c.tilt), kCycleUs);
    }
}

// Each angle's width is the convention's, rounded to the nearest tick.
TEST(Firmware, EveryAngleOfTheRangeToTheTick)
{
    Mcu mcu(kFirmware);
    for (int angle = 30; angle <= 130; ++angle) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        put(mcu, {message(angle, 160 - angle), 45});
        EXPECT_NEAR(mcu.pan().width_us(), tick_pulse_for(angle), kCycleUs);
        EXPECT_NEAR(mcu.tilt().width_us(), tick_pulse_for(160 - angle), kCycleUs);
    }
}

// The parser's own table of fraction lines, byte for byte, on the firmware:
// each angle's width to the tick.
TEST(Firmware, PulseWidthsFollowFractionLines)
{
    for (const fraction_lines::Case& c : fraction_lines::cases()) {
        SCOPED_TRACE(c.name);
        Mcu mcu(kFirmware);
        mcu.run_for_us(30'000);
        for (const fraction_lines::Burst& b : c.bursts) put(mcu, {b.bytes, double(b.then_ms)});
        mcu.run_for_us(45'000);
        EXPECT_NEAR(mcu.pan().width_us(), tick_pulse_for(c.pan_centi / 100.0), kCycleUs);
        EXPECT_NEAR(mcu.tilt().width_us(), tick_pulse_for(c.tilt_centi / 100.0), kCycleUs);
    }
}

// A twentieth of a degree moves the pulse by a tick. The exact widths are
// 1513.24, 1513.76 and 1516.85 us.
TEST(Firmware, FractionsOfADegreeToTheNearestTick)
{
    struct Case {
        const char* line;
        double width_us;
    };
    const Case cases[] = {{"94", 1513.0}, {"94.05", 1514.0}, {"94.35", 1517.0}};
    Mcu mcu(kFirmware);
    mcu.run_for_us(30'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        put(mcu, {std::string(c.line) + "\r\n" + c.line + "\r\n", 45});
        EXPECT_NEAR(mcu.pan().width_us(), c.width_us, kCycleUs);
        EXPECT_NEAR(mcu.tilt().width_us(), c.width_us, kCycleUs);
    }
}

// The mount stands where the tracker's angles start from the very first
// pulses, before any message.
TEST(Firmware, PowersOnAtTheTrackersStartAngles)
{
    Mcu mcu(kFirmware);
    const PulseLog log(mcu);
    mcu.run_for_us(50'000);
    ASSERT_GE(log.pan.size(), 2u);
    ASSERT_GE(log.tilt.size(), 2u);
    EXPECT_NEAR(log.pan.front().width_us, tick_pulse_for(100), kCycleUs);
    EXPECT_NEAR(log.tilt.front().width_us, tick_pulse_for(100), kCycleUs);
}

TEST(Firmware, OnePulseEvery20Ms)
{
    Mcu mcu(kFirmware);
    mcu.run_for_us(100'000);
    EXPECT_NEAR(mcu.pan().period_us(), 20'000, 200);
    EXPECT_NEAR(mcu.tilt().period_us(), 20'000, 200);
}

// The two servos never start to turn at once, which would draw both their
// starting currents together: each tilt pulse starts half a frame after a
// pan pulse, long after it has ended, and the next pan pulse half a frame
// later again. So with the longest pulses too.
TEST(Firmware, TiltPulsesStartHalfAFrameAfterPan)
{
    Mcu mcu(kFirmware);
    const PulseLog log(mcu);
    mcu.run_for_us(30'000);
    put(mcu, {"130\r\n130\r\n", 100});
    ASSERT_GE(log.tilt.size(), 6u);
    for (std::size_t i = 0; i + 1 < log.tilt.size() && i + 1 < log.pan.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pulse " << i);
        EXPECT_NEAR(log.tilt[i].start_us - log.pan[i].start_us, 10'000, kCycleUs);
        EXPECT_NEAR(log.pan[i + 1].start_us - log.tilt[i].start_us, 10'000, kCycleUs);
        EXPECT_GT(log.tilt[i].start_us, log.pan[i].start_us + log.pan[i].width_us);
    }
}

// The serial line's interrupts never move an edge: while a long stream of
// the same message comes in, every pulse is as long as the first.
TEST(Firmware, SerialTrafficDoesNotJitterThePulses)
{
    Mcu mcu(kFirmware);
    put(mcu, {"60\r\n100\r\n", 45});
    const PulseLog log(mcu);
    std::string stream;
    for (int i = 0; i < 100; ++i) stream += "60\r\n100\r\n";
    put(mcu, {stream, 0});
    ASSERT_GE(log.pan.size(), 49u);
    for (const auto* widths : {&log.pan, &log.tilt}) {
        const auto [low, high] =
            std::minmax_element(widths->begin(), widths->end(), [](const Pulse& a, const Pulse& b) {
                return a.width_us < b.width_us;
            });
        EXPECT_LT(high->width_us - low->width_us, 0.5);
    }
}

// A line "?" asks the board who it is. The answer goes out on its serial
// output, and the query neither moves a servo nor takes a turn, so the
// tracker's next message sets pan, then tilt, as ever; the same when the
// host's terminal echoes the answer straight back to the board.
TEST(Firmware, AnswersAQueryAndCarriesOnAsBefore)
{
    const std::string echo = "orvisto-board " BOARD_FIRMWARE_VERSION "\r\n";
    struct Case {
        const char* name;
        std::string before, query, after;
        long answers;
        int pan, tilt;
    };
    const Case cases[] = {
        {"crlf_after_a_message", "70\r\n110\r\n", "?\r\n", "80\r\n120\r\n", 1, 80, 120},
        {"lf_at_power_on", "", "?\n", "80\n120\n", 1, 80, 120},
        {"moves_no_servo", "70\r\n110\r\n", "?\r\n", "", 1, 70, 110},
        {"answer_echoed_back", "70\r\n110\r\n", "?\r\n", echo + "80\r\n120\r\n", 1, 80, 120},
        {"two_queries", "70\r\n110\r\n", "?\r\n?\r\n", "80\r\n120\r\n", 2, 80, 120},
        {"between_pan_and_tilt", "", "70\r\n?\r\n110\r\n", "", 1, 70, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mcu mcu(kFirmware);
        const Transmitted sent(mcu);
        mcu.run_for_us(30'000);
        put(mcu, {c.before, 100});
        put(mcu, {c.query, 0});
        sent.wait_for_lines(mcu, c.answers);
        std::string answers;
        for (long i = 0; i < c.answers; ++i) answers += kAnswer;
        EXPECT_EQ(sent.bytes, answers);
        // Right after the answer.
        put(mcu, {c.after, 45});
        EXPECT_NEAR(mcu.pan().width_us(), tick_pulse_for(c.pan), kCycleUs);
        EXPECT_NEAR(mcu.tilt().width_us(), tick_pulse_for(c.tilt), kCycleUs);
        EXPECT_EQ(sent.bytes, answers) << "nothing more";
    }
}

}  // namespace
