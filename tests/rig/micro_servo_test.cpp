// The micro servo on a clock the test moves, each of its figures measured
// as a user of a real one would: its dead band, its speed under load, its
// bandwidth and overshoot, and its jitter while holding.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Rig/micro_servo.h"
#include "tests/rig/manual_clock.h"

namespace {

constexpr double kRatedSpeed = 60 / 0.12;  // degrees a second, at no load
constexpr double kFrameS = 0.020;          // the firmware's pulses come this often

// The servo from its start, sampled every millisecond while the firmware
// sends it the pulse for `command(t)` each frame.
std::vector<double> angles(MicroServo& servo, ManualClock& clock, double seconds,
                           const std::function<double(double)>& command)
{
    std::vector<double> out;
    double next_frame = 0;
    for (int ms = 0; ms < std::lround(seconds * 1000); ++ms) {
        const double t = ms / 1000.0;
        if (t >= next_frame - 1e-9) {
            servo.command(firmware_pulse_us(command(t)), clock.now());
            next_frame += kFrameS;
        }
        clock.advance_ms(1);
        out.push_back(servo.angle_at(clock.now()));
    }
    return out;
}

struct DeadBandCase {
    const char* name;
    double offset_deg;  // of the command from where the servo stands
    bool moves;
};
void PrintTo(const DeadBandCase& c, std::ostream* os) { *os << c.name; }

class MicroServoDeadBand : public testing::TestWithParam<DeadBandCase> {};

// 5 us is about half a degree: a third of a degree stays inside the band
// and the motor stays off; a whole degree turns the servo to within a band
// of the command.
TEST_P(MicroServoDeadBand, LeavesCommandsInsideItAlone)
{
    const DeadBandCase& c = GetParam();
    ManualClock clock;
    MicroServo servo(80, MicroServoFigures(), clock.now());
    const std::vector<double> seen =
        angles(servo, clock, 1, [&](double) { return 80 + c.offset_deg; });
    const double band_deg = MicroServoFigures().dead_band_us * 180 / (2400 - 544);
    EXPECT_NEAR(band_deg, 0.485, 0.001);
    const double jitter = MicroServoFigures().jitter_deg;
    if (c.moves) {
        EXPECT_NEAR(seen.back(), 80 + c.offset_deg, band_deg + jitter);
        EXPECT_GT(std::abs(seen.back() - 80), std::abs(c.offset_deg) - band_deg - jitter);
    } else {
        for (double a : seen) ASSERT_NEAR(a, 80, jitter + 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, MicroServoDeadBand,
                         testing::Values(DeadBandCase{"third_of_a_degree_up", 0.3, false},
                                         DeadBandCase{"third_of_a_degree_down", -0.3, false},
                                         DeadBandCase{"degree_up", 1, true},
                                         DeadBandCase{"degree_down", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class MicroServoSpeed : public testing::TestWithParam<double> {};

// A large step: in its middle the servo turns at the rated speed times the
// load, and it takes a while to get up to that speed.
TEST_P(MicroServoSpeed, IsTheRatedSpeedTimesTheLoad)
{
    ManualClock clock;
    MicroServoFigures figures;
    figures.load = GetParam();
    MicroServo servo(40, figures, clock.now());
    const std::vector<double> seen = angles(servo, clock, 1.5, [](double) { return 120; });
    // The first millisecond past a fifth and past a half of the 80 degrees.
    const auto past = [&](double angle) {
        return std::find_if(seen.begin(), seen.end(), [=](double a) { return a >= angle; })
               - seen.begin();
    };
    const double slope = (80 - 56) / ((past(80) - past(56)) / 1000.0);
    const double loaded = kRatedSpeed * GetParam();
    EXPECT_NEAR(slope, loaded, loaded * 0.1);
    EXPECT_LT(seen[4] - 40, loaded * 0.005 / 2) << "at full speed from the start";
}

INSTANTIATE_TEST_SUITE_P(Loads, MicroServoSpeed, testing::Values(0.7, 0.4, 1.0),
                         [](const auto& info) {
                             return "load_" + std::to_string(std::lround(info.param * 10));
                         });

// Swung 5 degrees either way at 3 Hz, the servo follows at about -3 dB.
TEST(MicroServo, ComesOutAtHalfPowerAtThreeHertz)
{
    ManualClock clock;
    MicroServo servo(80, MicroServoFigures(), clock.now());
    const double hz = 3, amplitude = 5;
    const std::vector<double> seen = angles(
        servo, clock, 4, [&](double t) { return 80 + amplitude * std::sin(2 * M_PI * hz * t); });
    // Its component at 3 Hz over the last whole 3 seconds, once settled.
    double in_phase = 0, quadrature = 0;
    const std::size_t from = 1000;
    for (std::size_t ms = from; ms < seen.size(); ++ms) {
        const double t = (ms + 1) / 1000.0;
        in_phase += (seen[ms] - 80) * std::sin(2 * M_PI * hz * t);
        quadrature += (seen[ms] - 80) * std::cos(2 * M_PI * hz * t);
    }
    const double out =
        2 * std::hypot(in_phase, quadrature) / static_cast<double>(seen.size() - from);
    EXPECT_NEAR(20 * std::log10(out / amplitude), -3, 1.5);
}

// A 20 degree step, small enough for the loop to stay short of its top
// speed: past the command by a few per cent, then settled within the band.
TEST(MicroServo, OvershootsAStepByAFewPerCent)
{
    ManualClock clock;
    MicroServo servo(80, MicroServoFigures(), clock.now());
    const std::vector<double> seen = angles(servo, clock, 1, [](double) { return 100; });
    const double overshoot = (*std::max_element(seen.begin(), seen.end()) - 100) / 20;
    EXPECT_GT(overshoot, 0.01);
    EXPECT_LT(overshoot, 0.10);
    EXPECT_NEAR(seen.back(), 100, 0.5 + MicroServoFigures().jitter_deg);
}

// Held, the servo wanders about its place, never more than 0.1 degree.
TEST(MicroServo, JittersWithinATenthOfADegreeWhileHolding)
{
    ManualClock clock;
    MicroServo servo(80, MicroServoFigures(), clock.now());
    const std::vector<double> seen = angles(servo, clock, 10, [](double) { return 80; });
    double widest = 0;
    for (double a : seen) widest = std::max(widest, std::abs(a - 80));
    EXPECT_LE(widest, 0.1 + 1e-9);
    EXPECT_GT(widest, 0.05) << "it holds stock-still";
    // Another servo's wander is its own.
    MicroServoFigures other;
    other.seed = 2;
    ManualClock its_clock;
    MicroServo neighbour(80, other, its_clock.now());
    EXPECT_NE(angles(neighbour, its_clock, 1, [](double) { return 80; }),
              std::vector<double>(seen.begin(), seen.begin() + 1000));
}

}  // namespace
