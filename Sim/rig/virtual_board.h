// The motor board of the simulated mount: it reads the tracker's serial
// text lines ("%d\n": pan, tilt, pan, tilt, ...) and sets its two servos.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct ServoAngles {
    int pan = 100;
    int tilt = 100;
};

// Turns the byte stream into servo positions. Lines alternate pan, tilt from
// the first one on. A line holding a whole number sets its servo, clamped to
// the servo range 30..130; any other line is reported and changes nothing,
// but still takes its servo's turn, so the next line goes to the other one.
class BoardParser {
public:
    using PairHandler = std::function<void(ServoAngles)>;
    using ErrorHandler = std::function<void(const std::string&)>;

    static const int kMin = 30, kMax = 130;
    // Longest line taken as it is; longer ones are malformed.
    static constexpr std::size_t kMaxLine = 64;

    // Bytes in any chunks; a line counts once its '\n' has arrived.
    void feed(std::string_view bytes);
    ServoAngles angles() const { return angles_; }

    // Called after every tilt line, with both servos' positions.
    void on_pair(PairHandler handler) { on_pair_ = std::move(handler); }
    // Called with a message for every malformed line.
    void on_error(ErrorHandler handler) { on_error_ = std::move(handler); }

private:
    void line(const std::string& text);

    ServoAngles angles_;
    bool tilt_next_ = false;
    std::string partial_;
    PairHandler on_pair_;
    ErrorHandler on_error_;
};

// The board on a pseudo-terminal of its own: hand path() to the tracker as
// its motor device. A background thread reads what arrives; the handlers are
// called on that thread.
class VirtualBoard {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    VirtualBoard(BoardParser::PairHandler on_pair = nullptr,
                 BoardParser::ErrorHandler on_error = nullptr);
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // The device to write to, such as /dev/pts/3.
    const std::string& path() const { return path_; }
    ServoAngles angles() const;
    // Bytes received so far.
    std::size_t bytes_received() const;

private:
    void read_loop();

    int master_ = -1;
    int slave_ = -1;  // kept open: the master never sees a hang-up
    int stop_[2] = {-1, -1};
    std::string path_;
    mutable std::mutex mutex_;
    BoardParser parser_;
    std::vector<std::function<void()>> pending_;  // handler calls still to make
    std::size_t bytes_ = 0;
    std::thread reader_;
};
