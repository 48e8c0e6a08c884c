// The board's line as the follower fills it: whole pan-tilt messages ("P\nT\n"),
// one whenever an angle changes, and never more than the line carries. While
// a message is still on its way, the newer angles wait, and each newer pair
// replaces the one waiting: what goes out next is always the newest, and
// nothing old piles up in the port's buffer. A message's time on the line is
// its own length's: "94.35\n113.25\n" holds it longer than "94\n113\n".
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
    explicit LineWriter(std::optional<CentiPose> start, double bytes_per_second = kBytesPerSecond);

    // The angles the mount is to go to.
    void offer(CentiPose angles);

    struct Message {
        CentiPose angles;
        std::string bytes;  // the two lines, pan then tilt
        double sent_by;     // when its last byte has left the line (seconds)
        double pan_by;      // and the last of pan's line, when the board sets pan
    };
    // The message to write at `now`, if one waits and the line is free; once
    // taken it counts as written.
    std::optional<Message> take(double now);

    bool waiting() const { return waiting_.has_value(); }
    // The last angles taken, or the start.
    std::optional<CentiPose> last() const { return last_; }

private:
    double bytes_per_second_;
    std::optional<CentiPose> last_;
    std::optional<CentiPose> waiting_;
    double free_at_ = -1e300;  // when the line has carried all bytes taken
};

// The two lines of a message; a whole angle without a fraction.
std::string message_bytes(CentiPose angles);
// In whole degrees, as the calibration sends them.
std::string message_bytes(WholePose angles);
