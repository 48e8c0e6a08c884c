// The motor board of the simulated mount: it reads the tracker's serial
// text lines ("%d\n": pan, tilt, pan, tilt, ...) and sets its two servos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Board/board_parser.h"
#include "Board/sim/serial_pty.h"
#include "Rig/mount_board.h"

// The board firmware's own line parser (board_parser.c) on the host: lines
// alternate pan, tilt; a line holding a number of degrees, whole or to the
// hundredth ("94", "94.35"), sets its servo, clamped to the servo range; any
// other line is reported and changes nothing, but
// still takes its turn. A silence of 20 ms restarts the alternation at pan.
// The servos start at 100, 100, where the tracker's own angles start. A line
// "?" asks who the board is, and is answered; neither it nor the answer
// echoed back by the host's terminal takes a turn.
class BoardParser {
public:
    using PairHandler = std::function<void(ServoAngles)>;
    using ErrorHandler = std::function<void(const std::string&)>;
    using AnswerHandler = std::function<void(std::string_view)>;
    // Milliseconds on any free-running clock; it may wrap.
    using Clock = std::function<std::uint32_t()>;

    // Longest line quoted in a report.
    static constexpr std::size_t kMaxLine = BOARD_LINE_MAX;

    // Reads the time from `clock`, by default the system's steady clock.
    explicit BoardParser(Clock clock = nullptr);

    // Bytes in any chunks, all arriving now; a line counts once its '\n'
    // has arrived.
    void feed(std::string_view bytes);
    ServoAngles angles() const;

    // Called after every tilt line, with both servos' positions.
    void on_pair(PairHandler handler) { on_pair_ = std::move(handler); }
    // Called with a message for every malformed line, and for a line that a
    // silence cut short.
    void on_error(ErrorHandler handler) { on_error_ = std::move(handler); }
    // Called with the line to send back, "orvisto-board" and its version,
    // for every query.
    void on_answer(AnswerHandler handler) { on_answer_ = std::move(handler); }

private:
    void report(const std::string& message);

    Clock clock_;
    board_parser parser_;
    std::string line_;  // the line being read, as far as it is quoted
    PairHandler on_pair_;
    ErrorHandler on_error_;
    AnswerHandler on_answer_;
};

// The board on a pseudo-terminal of its own: hand path() to the tracker as
// its motor device. A background thread reads what arrives, and writes the
// answers to queries back; the handlers and the command listener are called
// on that thread.
class VirtualBoard : public MountBoard {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    VirtualBoard(BoardParser::PairHandler on_pair = nullptr,
                 BoardParser::ErrorHandler on_error = nullptr);
    ~VirtualBoard() override;
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // The device to write to, such as /dev/pts/3.
    const std::string& path() const { return pty_.path(); }
    ServoAngles angles() const;
    // Bytes received so far.
    std::size_t bytes_received() const;

    std::string device_path() const override { return pty_.path(); }
    ServoAngles commanded() const override { return angles(); }
    void on_command(CommandListener listener) override;

private:
    void read_loop();

    SerialPty pty_;
    int stop_[2] = {-1, -1};
    mutable std::mutex mutex_;
    BoardParser parser_;
    CommandListener listener_;
    std::vector<std::function<void()>> pending_;  // handler calls still to make
    std::size_t bytes_ = 0;
    std::thread reader_;
};
