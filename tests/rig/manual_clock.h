// A clock the test moves by hand: nothing sleeps, every time is exact.
#pragma once

#include <atomic>

#include "Rig/sim_clock.h"

class ManualClock : public SimClock {
public:
    time_point now() const override { return time_point(duration(ticks_.load())); }
    // A driver's blocking read: time passes until t.
    void sleep_until(time_point t) override
    {
        if (t > now()) ticks_.store(t.time_since_epoch().count());
    }
    void advance_ms(double ms) { sleep_until(now() + seconds(ms / 1000)); }

private:
    // Far from zero, as a real monotonic clock is.
    std::atomic<duration::rep> ticks_{seconds(1000).count()};
};

inline double ms_between(SimClock::time_point from, SimClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}
