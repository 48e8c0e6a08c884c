/*
 * Queues whole lines up to a byte limit and tracks the current run of drops, which far_behind()
 * judges by count or by time.
 */
#include "Follow/client_buffer.h"

bool ClientBuffer::offer(const std::string& line, double now)
{
    if (pending_.size() + line.size() <= limits_.bytes) {
        pending_ += line;
        in_a_row_ = 0;
        dropping_since_.reset();
        return true;
    }
    ++dropped_;
    ++in_a_row_;
    // Keeps the run's first drop, not its latest.
    if (!dropping_since_) dropping_since_ = now;
    return false;
}

void ClientBuffer::taken(std::size_t n) { pending_.erase(0, n); }

bool ClientBuffer::far_behind(double now) const
{
    return in_a_row_ > limits_.dropped_in_a_row
           || (dropping_since_ && now - *dropping_since_ > limits_.full_for);
}
