#include "Follow/showing_capture.h"

#include <cmath>

double showing_capture(double acts_from, double acts_to, double captured, double interval)
{
    // The first capture after the earliest act.
    double next = captured + (std::floor((acts_from - captured) / interval) + 1) * interval;
    if (acts_to <= acts_from) return next;
    // Acting uniformly over the span: each capture shows the new angles for
    // the part of the span just before it.
    double expected = 0, from = acts_from;
    for (; from < acts_to; next += interval) {
        const double to = std::fmin(next, acts_to);
        expected += (to - from) * next;
        from = to;
    }
    return expected / (acts_to - acts_from);
}
