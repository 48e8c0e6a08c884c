#include "Doctor/board_query.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRepeat = std::chrono::milliseconds(250);
const char kFirmwareName[] = "orvisto-board ";

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Raw for the exchange, so that the line discipline neither echoes the
// board's answer back to it nor waits for whole lines; speed and HUPCL stay.
class RawWhileAsking {
public:
    explicit RawWhileAsking(int fd) : fd_(fd), saved_(tcgetattr(fd, &before_) == 0)
    {
        if (!saved_) return;
        termios raw = before_;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &raw);
        tcflush(fd_, TCIFLUSH);
    }
    ~RawWhileAsking()
    {
        if (saved_) tcsetattr(fd_, TCSANOW, &before_);
    }

private:
    int fd_;
    termios before_{};
    bool saved_;
};

// The first whole line in `received`, when there is one.
bool take_line(std::string& received, std::string& line)
{
    for (;;) {
        const std::size_t end = received.find('\n');
        if (end == std::string::npos) return false;
        line = received.substr(0, end);
        received.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) return true;
    }
}

}  // namespace

BoardAnswer query_board(int fd, double timeout_s)
{
    const Clock::time_point start = Clock::now();
    const RawWhileAsking raw(fd);
    BoardAnswer answer;
    std::string received;
    Clock::time_point next_ask = start;
    while (seconds_since(start) < timeout_s) {
        if (Clock::now() >= next_ask) {
            if (write(fd, "?\n", 2) < 0) break;
            next_ask += kRepeat;
        }
        pollfd p{fd, POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_ask - Clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        received.append(buffer, static_cast<std::size_t>(n));
        if (take_line(received, answer.line)) {
            answer.answered = true;
            answer.seconds = seconds_since(start);
            break;
        }
    }
    return answer;
}

bool is_firmware_answer(const std::string& line, std::string& version)
{
    const std::string name = kFirmwareName;
    if (line.compare(0, name.size(), name) != 0 || line.size() == name.size()) return false;
    version = line.substr(name.size());
    return true;
}
