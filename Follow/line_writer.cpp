/*
 * Keeps one pending pair of angles and releases it as bytes once the line is free, reckoning from
 * the byte count when each part arrives. Offers overwrite each other until a take moves the
 * pending pair to last_.
 */
#include "Follow/line_writer.h"

#include <algorithm>

#include "Board/host/board_message.h"

std::string message_bytes(CentiPose angles) { return board_message_centi(angles.pan, angles.tilt); }

std::string message_bytes(WholePose angles) { return board_message(angles.pan, angles.tilt); }

LineWriter::LineWriter(std::optional<CentiPose> start, double bytes_per_second)
    : bytes_per_second_(bytes_per_second), last_(start)
{
}

void LineWriter::offer(CentiPose angles)
{
    // Back at the angles last taken, a pair still waiting is outdated and dropped.
    if (angles == last_)
        waiting_.reset();
    else
        waiting_ = angles;
}

std::optional<LineWriter::Message> LineWriter::take(double now)
{
    if (!waiting_ || now < free_at_) return std::nullopt;
    Message m{*waiting_, message_bytes(*waiting_), 0, 0};
    const double starts = std::max(now, free_at_);
    const auto carried = [&](std::size_t bytes) {
        return starts + static_cast<double>(bytes) / bytes_per_second_;
    };
    // "94\n113\n" taken at 0 with 960 bytes a second: pan_by 3/960 s, sent_by 7/960 s.
    m.pan_by = carried(m.bytes.find('\n') + 1);
    m.sent_by = free_at_ = carried(m.bytes.size());
    last_ = *waiting_;
    waiting_.reset();
    return m;
}
