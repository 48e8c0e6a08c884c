// Whether a bearing is on the move: it went further than `distance`
// degrees within the last `window` seconds. A rate from one frame to the
// next is too noisy to tell a slow drift from a centroid's flicker; a
// distance over half a second is not.
#pragma once

#include <deque>
#include <utility>

class Motion {
public:
    Motion(double window, double distance) : window_(window), distance_(distance) {}

    // The bearing `angle` at time t (later each call); whether it moves.
    bool moving(double t, double angle);
    void reset() { seen_.clear(); }

private:
    double window_, distance_;
    std::deque<std::pair<double, double>> seen_;  // time, angle, oldest first
};
