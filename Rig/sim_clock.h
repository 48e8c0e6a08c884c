// The simulated mount's sense of time. Real runs use the steady clock; unit
// tests use one they move by hand, so nothing in them sleeps.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

class SimClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;

    virtual ~SimClock() = default;
    virtual time_point now() const = 0;
    // Returns once now() has reached t.
    virtual void sleep_until(time_point t) = 0;
    // Whether the clock moves only as its run steps it: a simulated board
    // then keeps no time of its own, but follows it.
    virtual bool stepped() const { return false; }
    // On a stepped clock, `step` runs up to each time the clock comes to
    // before anyone reads that time; set before the clock first moves.
    virtual void follow(std::function<void(time_point)> step) { static_cast<void>(step); }
};

class SteadyClock : public SimClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    void sleep_until(time_point t) override { std::this_thread::sleep_until(t); }
};

// A duration in seconds, as a clock duration.
inline SimClock::duration seconds(double s)
{
    return std::chrono::duration_cast<SimClock::duration>(std::chrono::duration<double>(s));
}
