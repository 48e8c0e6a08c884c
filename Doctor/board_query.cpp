#include "Doctor/board_query.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "Board/board_version.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRepeat = std::chrono::milliseconds(250);
// Far more than the firmware's answer: what is kept of a line, and of what
// came without one.
constexpr std::size_t kKept = 256;
// A version is a small plain number.
constexpr std::size_t kVersionDigits = 9;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The port's settings as they were, for a signal handler to put back.
int g_raw_fd = -1;
termios g_before{};

void restore_and_die(int signal)
{
    if (g_raw_fd >= 0) tcsetattr(g_raw_fd, TCSANOW, &g_before);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Raw for the exchange, so that the line discipline neither echoes the
// board's answer back to it nor waits for whole lines; HUPCL stays, and the
// speed too unless the board's is asked for.
// What waits on the port from before (boot chatter, an echo) is thrown away,
// not taken for the answer.
class RawWhileAsking {
public:
    RawWhileAsking(int fd, bool at_board_speed) : fd_(fd), saved_(tcgetattr(fd, &before_) == 0)
    {
        if (!saved_) return;
        g_before = before_;
        g_raw_fd = fd_;
        struct sigaction ending {};
        ending.sa_handler = restore_and_die;
        sigemptyset(&ending.sa_mask);
        for (const int s : kEndingSignals) sigaddset(&ending.sa_mask, s);
        // A signal that the doctor inherited ignored (a background job's
        // SIGINT) stays ignored.
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &ending, nullptr);
        }
        termios raw = before_;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (at_board_speed) cfsetspeed(&raw, B9600);
        tcsetattr(fd_, TCSANOW, &raw);
        tcflush(fd_, TCIFLUSH);
    }
    ~RawWhileAsking()
    {
        if (!saved_) return;
        tcsetattr(fd_, TCSANOW, &before_);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        g_raw_fd = -1;
    }
    RawWhileAsking(const RawWhileAsking&) = delete;
    RawWhileAsking& operator=(const RawWhileAsking&) = delete;

private:
    int fd_;
    termios before_{};
    bool saved_;
    struct sigaction previous_[std::size(kEndingSignals)]{};
};

// Splits what comes into lines, keeping at most kKept bytes of each.
class LineReader {
public:
    // True once a line that is not empty is complete.
    bool add(const char* bytes, std::size_t n, BoardAnswer& answer)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (answer.first_bytes.size() < kKept) answer.first_bytes += bytes[i];
            ++answer.received;
            if (bytes[i] != '\n') {
                if (line_.size() < kKept) line_ += bytes[i];
                ++length_;
                continue;
            }
            if (!line_.empty() && line_.back() == '\r' && length_ == line_.size()) {
                line_.pop_back();
                --length_;
            }
            if (length_ > 0) {
                answer.line = line_;
                answer.line_bytes = length_;
                return true;
            }
            line_.clear();
            length_ = 0;
        }
        return false;
    }

private:
    std::string line_;
    std::size_t length_ = 0;
};

bool plain_number(const std::string& text)
{
    return !text.empty() && text.size() <= kVersionDigits
           && text.find_first_not_of("0123456789") == std::string::npos
           && (text[0] != '0' || text.size() == 1);
}

}  // namespace

BoardAnswer query_board(int fd, double timeout_s, bool at_board_speed)
{
    const Clock::time_point start = Clock::now();
    const RawWhileAsking raw(fd, at_board_speed);
    BoardAnswer answer;
    LineReader lines;
    Clock::time_point next_ask = start;
    while (seconds_since(start) < timeout_s) {
        if (Clock::now() >= next_ask) {
            // A port whose output is held takes nothing now: ask again later.
            if (write(fd, "?\n", 2) < 0 && errno != EAGAIN && errno != EINTR) break;
            next_ask += kRepeat;
        }
        pollfd p{fd, POLLIN, 0};
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next_ask - Clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        if (lines.add(buffer, static_cast<std::size_t>(n), answer)) {
            answer.answered = true;
            answer.seconds = seconds_since(start);
            break;
        }
    }
    return answer;
}

FirmwareAnswer read_firmware_answer(const std::string& line, std::string& version)
{
    const std::string name = BOARD_FIRMWARE_NAME " ";
    if (line.compare(0, name.size(), name) != 0) return FirmwareAnswer::not_ours;
    const std::string number = line.substr(name.size());
    if (!plain_number(number)) return FirmwareAnswer::not_ours;
    version = number;
    return number == BOARD_FIRMWARE_VERSION ? FirmwareAnswer::ours : FirmwareAnswer::other_version;
}

const char* expected_firmware_version() { return BOARD_FIRMWARE_VERSION; }
