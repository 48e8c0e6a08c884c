/*
 * Plays the motor board on the master end of a pseudo-terminal. A reader thread waits for bytes
 * and feeds them to the parser under mutex_; the parser's callbacks either answer a query on the
 * spot or queue calls to the caller's handlers. Those calls run on the reader thread once the lock
 * is released, in the order they were queued. The text copy of the current line serves the error
 * messages, while the angles come from the state in parser_. Destruction wakes the thread through
 * a pipe and joins it.
 */
#include "Rig/virtual_board.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// A line as it arrived, with unprintable bytes shown as \xNN.
std::string printable(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        // A backslash is escaped too, so one in the output can only begin an escape: a tab gives
        // \x09, a backslash \x5c.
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

std::uint32_t steady_ms()
{
    // Cutting to 32 bits makes the count wrap to 0 about every 49.7 days.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

const char* axis_name(std::uint8_t axis) { return axis == BOARD_TILT ? "tilt" : "pan"; }

}  // namespace

BoardParser::BoardParser(Clock clock) : clock_(clock ? std::move(clock) : Clock(steady_ms))
{
    const ServoAngles start;
    board_parser_init(&parser_, static_cast<std::uint8_t>(start.pan),
                      static_cast<std::uint8_t>(start.tilt));
}

ServoAngles BoardParser::angles() const
{
    return {parser_.centi[BOARD_PAN] / 100.0, parser_.centi[BOARD_TILT] / 100.0};
}

void BoardParser::feed(std::string_view bytes)
{
    // One time serves the whole chunk, so a silence can only show between two calls, not within
    // one.
    const std::uint32_t now = clock_();
    for (const char c : bytes) {
        // Feeding c may drop the unfinished line and change the axis, so both values are noted
        // beforehand for the message.
        const std::uint16_t cut_before = parser_.cut_lines;
        const std::uint8_t axis = parser_.axis;
        const board_result result = board_parser_feed(&parser_, static_cast<std::uint8_t>(c), now);
        if (parser_.cut_lines != cut_before) {
            report(std::string(axis_name(axis)) + " line \"" + printable(line_)
                   + "\" cut short by a silence: dropped");
            // Cleared before c is added: c came after the silence and is no part of the dropped
            // line.
            line_.clear();
        }
        if (result == BOARD_PENDING) {
            // Keeps at most one character more than kMaxLine: the extra one marks the line as too
            // long, and a line that never ends cannot grow the string further.
            if (line_.size() <= kMaxLine) line_ += c;
            continue;
        }
        if (result == BOARD_QUERY || result == BOARD_ECHO) {
            line_.clear();
            if (result == BOARD_QUERY && on_answer_) on_answer_(board_answer);
            continue;
        }
        // The '\r' of a "\r\n" ending is no part of the line.
        if (!line_.empty() && line_.back() == '\r' && line_.size() <= kMaxLine) line_.pop_back();
        if (result == BOARD_MALFORMED) {
            const bool long_line = line_.size() > kMaxLine;
            report(std::string("malformed ") + axis_name(parser_.line_axis) + " line \""
                   + printable(line_.substr(0, kMaxLine)) + (long_line ? "...\"" : "\"")
                   + " ignored");
        }
        line_.clear();
        if (parser_.line_axis == BOARD_TILT && on_pair_) on_pair_(angles());
    }
}

void BoardParser::report(const std::string& message)
{
    if (on_error_) on_error_(message);
}

VirtualBoard::VirtualBoard(BoardParser::PairHandler on_pair, BoardParser::ErrorHandler on_error)
{
    // The parser runs under the lock; the caller's handlers are queued and
    // called after it is released, so they may ask for angles() themselves.
    parser_.on_pair([this, on_pair = std::move(on_pair)](ServoAngles a) {
        if (on_pair) pending_.push_back([=] { on_pair(a); });
        // The call holds its own copy of the listener, so on_command() may replace listener_
        // before it runs.
        if (listener_) pending_.push_back([listener = listener_, a] { listener(a); });
    });
    if (on_error)
        parser_.on_error([this, on_error = std::move(on_error)](const std::string& message) {
            pending_.push_back([=] { on_error(message); });
        });
    // Answers that no longer fit, with nobody reading them, are lost, as on
    // a real port.
    const int master = pty_.master();
    parser_.on_answer([master](std::string_view answer) {
        const ssize_t sent = write(master, answer.data(), answer.size());
        static_cast<void>(sent);
    });
    // Non-blocking, because answers are written with mutex_ held, and a full buffer would
    // otherwise stall angles() as well.
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0 || pipe(stop_) != 0)
        throw std::runtime_error(std::string("cannot set up the board: ") + std::strerror(errno));
    reader_ = std::thread([this] { read_loop(); });
}

VirtualBoard::~VirtualBoard()
{
    const char stop = 0;
    while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    // The pipe stays open until the thread has ended, since poll() still watches it.
    reader_.join();
    close(stop_[0]);
    close(stop_[1]);
}

void VirtualBoard::on_command(CommandListener listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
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
        pollfd fds[2] = {{pty_.master(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stopping wins over waiting input, so bytes not yet read are left unparsed.
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLIN) {
            char buffer[512];
            const ssize_t n = read(pty_.master(), buffer, sizeof buffer);
            if (n > 0) {
                std::vector<std::function<void()>> calls;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    bytes_ += static_cast<std::size_t>(n);
                    parser_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                    // The swap leaves pending_ empty, so no call runs twice.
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
