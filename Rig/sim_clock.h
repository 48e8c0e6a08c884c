// The simulated mount's sense of time. Real runs use the steady clock; unit
// tests use one they move by hand, so nothing in them sleeps.
#pragma once

#include <chrono>
#include <thread>

class SimClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;

    virtual ~SimClock() = default;
    virtual time_point now() const = 0;
    // Returns once now() has reached t.
    virtual void sleep_until(time_point t) = 0;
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
