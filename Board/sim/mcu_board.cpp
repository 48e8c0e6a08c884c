#include "Board/sim/mcu_board.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// How often the board's thread looks at the line and catches up with wall
// time; a driven board looks as often in its own time.
constexpr int kSliceMs = 1;
constexpr std::uint64_t kSliceCycles = static_cast<std::uint64_t>(Mcu::kHz / 1000) * kSliceMs;
// What the USB serial chip holds between the host and the line. The rest
// waits in the terminal, whose buffer then fills and holds the writer, as a
// real port's does.
constexpr std::size_t kLineBufferBytes = 64;
// Two pulse frames and a bit.
constexpr double kPowerOnUs = 45'000;
// Half a timer tick: widths closer than this are the same width.
constexpr double kSameWidthUs = 0.25;

bool moved(double a, double b) { return std::fabs(a - b) > kSameWidthUs; }

}  // namespace

McuBoard::McuBoard(const std::string& elf_path, const McuBoardSettings& settings,
                   ChangeHandler on_change, Pace pace)
    : mcu_(elf_path, settings.boot_wait_ms * 1000), on_change_(std::move(on_change))
{
    pty_.use_serial_port_defaults();
    const int master = pty_.master();
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot set up the board's terminal: ")
                                 + std::strerror(errno));
    mcu_.on_pulse_end([this] { pulse_ended(); });
    mcu_.on_receive(settings.on_receive);
    // What the firmware sends comes out of the terminal. Bytes that no
    // longer fit, with nobody reading there, are lost, as on a real port.
    mcu_.on_transmit([master](std::uint8_t byte) {
        const ssize_t sent = write(master, &byte, 1);
        static_cast<void>(sent);
    });
    // Powered on before anyone looks: both servos have had their first pulses.
    mcu_.run_for_us(kPowerOnUs);
    plug_in(settings);
    plugged_in_cycle_ = mcu_.cycle();
    powered_on_ = true;
    if (pace == Pace::wall_time) thread_ = std::thread([this] { run(); });
}

McuBoard::~McuBoard()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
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

// What udev does when the board is plugged in, and the reset that follows
// if that opened the port, all before anyone can use it.
void McuBoard::plug_in(const McuBoardSettings& settings)
{
    if (!settings.udev_rule.empty()) run_plug_in(plug_in_command(settings.udev_rule), pty_.path());
    if (dtr_.rose()) {
        mcu_.reset();
        mcu_.run_for_us(settings.boot_wait_ms * 1000 + kPowerOnUs);
    }
}

// The microcontroller's cycles follow wall time: each slice runs it up to
// the cycle that corresponds to now, then waits for the port or the next
// slice.
void McuBoard::run()
{
    const Clock::time_point start = Clock::now();
    try {
        while (!stop_) {
            run_slice(cycle_at(std::chrono::duration<double>(Clock::now() - start).count()));
            wait_for_the_port();
        }
    } catch (const std::exception& e) {
        stopped(e);
    }
}

void McuBoard::advance_to(double s)
{
    std::lock_guard<std::mutex> lock(drive_);
    if (!failure().empty()) return;
    const std::uint64_t until = cycle_at(s);
    try {
        while (mcu_.cycle() < until) run_slice(std::min(until, mcu_.cycle() + kSliceCycles));
    } catch (const std::exception& e) {
        stopped(e);
    }
}

// A DTR rise resets the board before the bytes that came with the open.
void McuBoard::run_slice(std::uint64_t until_cycle)
{
    if (dtr_.rose()) mcu_.reset();
    read_line_input();
    mcu_.run_until(until_cycle);
}

std::uint64_t McuBoard::cycle_at(double s) const
{
    return plugged_in_cycle_ + static_cast<std::uint64_t>(s * Mcu::kHz);
}

void McuBoard::stopped(const std::exception& e)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = e.what();
}

// For an open or a close, for bytes while the line has room for them, or
// for the next slice. A master with nobody at the device always polls as
// hung up: what is left there is read slice by slice.
void McuBoard::wait_for_the_port()
{
    pollfd port[2] = {{dtr_.events(), POLLIN, 0}, {pty_.master(), POLLIN, 0}};
    const bool bytes = dtr_.port_open() && mcu_.bytes_on_the_line() < kLineBufferBytes;
    poll(port, bytes ? 2 : 1, kSliceMs);
}

// What the tracker wrote, after the terminal's own output processing, goes
// onto the line at the current cycle, as much as the line takes: at 9600
// baud, however fast the writer.
void McuBoard::read_line_input()
{
    const std::size_t queued = mcu_.bytes_on_the_line();
    if (queued >= kLineBufferBytes) return;
    char buffer[kLineBufferBytes];
    const ssize_t n = read(pty_.master(), buffer, kLineBufferBytes - queued);
    if (n > 0) mcu_.send(std::string_view(buffer, static_cast<std::size_t>(n)));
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
        changed =
            first
            || (both
                && (moved(now.pan_us, reported_.pan_us) || moved(now.tilt_us, reported_.tilt_us)));
        if (changed) reported_ = now;
    }
    if (changed && powered_on_ && on_change_) on_change_(now);
}
