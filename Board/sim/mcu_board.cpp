#include "mcu_board.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "servos.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the board's thread looks at the line and catches up with wall time.
constexpr int kSliceMs = 1;
// Two pulse frames and a bit.
constexpr double kPowerOnUs = 45'000;
// Half a timer tick: widths closer than this are the same width.
constexpr double kSameWidthUs = 0.25;

bool moved(double a, double b) { return std::fabs(a - b) > kSameWidthUs; }

}  // namespace

double angle_for_pulse(double pulse_us)
{
    return (pulse_us - SERVO_PULSE_AT_0_US) * 180.0 / (SERVO_PULSE_AT_180_US - SERVO_PULSE_AT_0_US);
}

McuBoard::McuBoard(const std::string& elf_path, ChangeHandler on_change)
    : mcu_(elf_path), on_change_(std::move(on_change))
{
    const int master = pty_.master();
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot set up the board's terminal: ") + std::strerror(errno));
    mcu_.on_pulse_end([this] { pulse_ended(); });
    // Powered on before anyone looks: both servos have had their first pulses.
    mcu_.run_for_us(kPowerOnUs);
    powered_on_ = true;
    thread_ = std::thread([this] { run(); });
}

McuBoard::~McuBoard()
{
    stop_ = true;
    thread_.join();
}

ServoPulses McuBoard::pulses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pulses_;
}

std::string McuBoard::failure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

// The microcontroller's cycles follow wall time: each slice runs it up to
// the cycle that corresponds to now, then waits for the line or the next slice.
void McuBoard::run()
{
    const Clock::time_point start = Clock::now();
    const std::uint64_t first_cycle = mcu_.cycle();
    try {
        while (!stop_) {
            read_line_input();
            const double elapsed_s = std::chrono::duration<double>(Clock::now() - start).count();
            mcu_.run_until(first_cycle + static_cast<std::uint64_t>(elapsed_s * Mcu::kHz));
            pollfd line{pty_.master(), POLLIN, 0};
            poll(&line, 1, kSliceMs);
        }
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = e.what();
    }
}

// What the tracker wrote, after the terminal's own output processing, goes
// onto the line at the current cycle.
void McuBoard::read_line_input()
{
    char buffer[512];
    for (;;) {
        const ssize_t n = read(pty_.master(), buffer, sizeof buffer);
        if (n <= 0) return;
        mcu_.send(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

void McuBoard::pulse_ended()
{
    ServoPulses now;
    now.pan_us = mcu_.pan().width_us();
    now.tilt_us = mcu_.tilt().width_us();
    now.pan_period_us = mcu_.pan().period_us();
    now.tilt_period_us = mcu_.tilt().period_us();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pulses_ = now;
        const bool both = now.pan_us > 0 && now.tilt_us > 0;
        const bool first = both && (reported_.pan_us == 0 || reported_.tilt_us == 0);
        changed = first || (both && (moved(now.pan_us, reported_.pan_us) || moved(now.tilt_us, reported_.tilt_us)));
        if (changed) reported_ = now;
    }
    if (changed && powered_on_ && on_change_) on_change_(now);
}
