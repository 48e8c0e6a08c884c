/*
 * Keeps the times of recent frames and messages, so that their counts are rates per second.
 * Trimming happens only when one is added, not when the text is made.
 */
#include "Follow/status_line.h"

#include <cstdio>

void StatusLine::frame(double now, double age, bool seen)
{
    frames_.push_back(now);
    age_ = age;
    seen_ = seen;
    trim(now);
}

void StatusLine::message(double now)
{
    messages_.push_back(now);
    trim(now);
}

std::string StatusLine::text() const
{
    char text[160];
    std::snprintf(text, sizeof text, "%zu fps, frame age %.0f ms, target %s, %zu messages/s",
                  frames_.size(), age_ * 1000, seen_ ? "seen" : "lost", messages_.size());
    return text;
}

// An entry exactly a second old goes: at 10.0, 9.0 is dropped.
void StatusLine::trim(double now)
{
    while (!frames_.empty() && frames_.front() <= now - 1) frames_.pop_front();
    while (!messages_.empty() && messages_.front() <= now - 1) messages_.pop_front();
}
