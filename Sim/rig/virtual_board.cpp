#include "virtual_board.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// A whole number: an optional sign and at least one digit, nothing else.
// Too long a number saturates; the clamp to the servo range follows anyway.
bool parse_int(const std::string& text, long& value)
{
    const bool sign = !text.empty() && (text[0] == '-' || text[0] == '+');
    const bool negative = sign && text[0] == '-';
    std::size_t i = sign ? 1 : 0;
    if (i == text.size()) return false;
    long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), 1000000L);
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// A line as it arrived, with unprintable bytes shown as \xNN.
std::string printable(const std::string& text)
{
    // A backslash is escaped too, as \x5c, so that a literal "\x0d" in the text can't be mistaken
    // for a carriage return shown that way.
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

void BoardParser::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // A line longer than any number is malformed anyway: keep just
        // enough of it to say so, whatever a broken sender pours in.
        const std::size_t room = partial_.size() <= kMaxLine ? kMaxLine + 1 - partial_.size() : 0;
        partial_.append(piece.substr(0, room));
        if (end == std::string_view::npos) return;
        bytes.remove_prefix(end + 1);
        std::string text;
        text.swap(partial_);
        line(text);
    }
}

void BoardParser::line(const std::string& text)
{
    const bool tilt = tilt_next_;
    tilt_next_ = !tilt_next_;
    long value = 0;
    if (text.size() <= kMaxLine && parse_int(text, value)) {
        (tilt ? angles_.tilt : angles_.pan) = static_cast<int>(std::clamp<long>(value, kMin, kMax));
    } else if (on_error_) {
        on_error_(std::string("malformed ") + (tilt ? "tilt" : "pan") + " line \""
                  + printable(text.substr(0, kMaxLine)) + (text.size() > kMaxLine ? "...\"" : "\"")
                  + " ignored");
    }
    if (tilt && on_pair_) on_pair_(angles_);
}

VirtualBoard::VirtualBoard(BoardParser::PairHandler on_pair, BoardParser::ErrorHandler on_error)
{
    // The parser runs under the lock; the caller's handlers are queued and
    // called after it is released, so they may ask for angles() themselves.
    if (on_pair)
        parser_.on_pair([this, on_pair](ServoAngles a) { pending_.push_back([=] { on_pair(a); }); });
    if (on_error)
        parser_.on_error([this, on_error](const std::string& message) {
            pending_.push_back([=] { on_error(message); });
        });
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128] = {};
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0
        || ptsname_r(master_, name, sizeof name) != 0) {
        const std::string why = std::strerror(errno);
        if (master_ >= 0) close(master_);
        throw std::runtime_error("no pseudo-terminal for the board: " + why);
    }
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    // Raw: the tracker's bytes arrive as written, without "\n" becoming "\r\n".
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0
        || (cfmakeraw(&settings), tcsetattr(slave_, TCSANOW, &settings)) != 0
        || pipe(stop_) != 0) {
        const std::string why = std::strerror(errno);
        if (slave_ >= 0) close(slave_);
        close(master_);
        throw std::runtime_error("cannot set up the board's terminal " + path_ + ": " + why);
    }
    reader_ = std::thread([this] { read_loop(); });
}

VirtualBoard::~VirtualBoard()
{
    const char stop = 0;
    while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
    close(stop_[0]);
    close(stop_[1]);
    close(slave_);
    close(master_);
}

ServoAngles VirtualBoard::angles() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return parser_.angles();
}

std::size_t VirtualBoard::bytes_received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

void VirtualBoard::read_loop()
{
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLIN) {
            char buffer[512];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                std::vector<std::function<void()>> calls;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    bytes_ += static_cast<std::size_t>(n);
                    parser_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                    calls.swap(pending_);
                }
                for (const auto& call : calls) call();
            }
        } else if (fds[0].revents != 0) {
            // The slave stays open, so this is not a hang-up; do not spin.
            poll(fds + 1, 1, 10);
        }
    }
}
