// The follower's one line for the window's foot or the terminal: the frames
// and messages of the last second, the last frame's age and whether it
// showed the target.
#pragma once

#include <deque>
#include <string>

class StatusLine {
public:
    // A frame handled at `now`, `age` seconds after its capture.
    void frame(double now, double age, bool seen);
    // A message sent at `now`.
    void message(double now);
    // "30 fps, frame age 100 ms, target seen, 2 messages/s".
    std::string text() const;

private:
    void trim(double now);

    std::deque<double> frames_, messages_;
    double age_ = 0;
    bool seen_ = false;
};
