/*
 * Compares the lowest and highest bearing kept from the window, so a swing out and back counts
 * too.
 */
#include "Follow/motion.h"

#include <algorithm>
#include <cmath>

bool Motion::moving(double t, double angle)
{
    while (!seen_.empty() && seen_.front().first < t - window_) seen_.pop_front();
    // Added before the search, so minmax_element has an element to point at.
    seen_.emplace_back(t, angle);
    const auto [low, high] =
        std::minmax_element(seen_.begin(), seen_.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
    return high->second - low->second > distance_;
}
