#include "Follow/line_writer.h"

#include <algorithm>

#include "Board/host/board_message.h"

std::string message_bytes(WholePose angles) { return board_message(angles.pan, angles.tilt); }

LineWriter::LineWriter(std::optional<WholePose> start, double bytes_per_second)
    : bytes_per_second_(bytes_per_second), last_(start)
{
}

void LineWriter::offer(WholePose angles)
{
    if (angles == last_)
        waiting_.reset();
    else
        waiting_ = angles;
}

std::optional<LineWriter::Message> LineWriter::take(double now)
{
    if (!waiting_ || now < free_at_) return std::nullopt;
    Message m{*waiting_, message_bytes(*waiting_), 0};
    free_at_ = std::max(now, free_at_) + static_cast<double>(m.bytes.size()) / bytes_per_second_;
    m.sent_by = free_at_;
    last_ = *waiting_;
    waiting_.reset();
    return m;
}
