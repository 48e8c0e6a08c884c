// The board's line as the follower fills it: whole pan-tilt messages ("P\nT\n"),
// one whenever an integer angle changes, and never more than the line
// carries. While a message is still on its way, the newer angles wait, and
// each newer pair replaces the one waiting: what goes out next is always the
// newest, and nothing old piles up in the port's buffer.
#pragma once

#include <optional>
#include <string>

#include "Follow/pose.h"

class LineWriter {
public:
    // 9600 baud, 8N1: ten bits a byte.
    static constexpr double kBytesPerSecond = 9600 / 10.0;

    // The board stands at `start` (nothing need be sent for it); without
    // one, the first angles offered are always sent.
    explicit LineWriter(std::optional<WholePose> start, double bytes_per_second = kBytesPerSecond);

    // The angles the mount is to go to.
    void offer(WholePose angles);

    struct Message {
        WholePose angles;
        std::string bytes;  // the two lines, pan then tilt
        double sent_by;     // when its last byte has left the line (seconds)
    };
    // The message to write at `now`, if one waits and the line is free; once
    // taken it counts as written.
    std::optional<Message> take(double now);

    bool waiting() const { return waiting_.has_value(); }
    // The last angles taken, or the start.
    std::optional<WholePose> last() const { return last_; }

private:
    double bytes_per_second_;
    std::optional<WholePose> last_;
    std::optional<WholePose> waiting_;
    double free_at_ = -1e300;  // when the line has carried all bytes taken
};

// The two lines of a message.
std::string message_bytes(WholePose angles);
