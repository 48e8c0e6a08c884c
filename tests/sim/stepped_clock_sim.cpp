// orvisto-sim on a clock of its own that nothing but the run moves: the
// camera's reads wait for its next capture and the loop's pauses step it,
// so a run takes its compute time alone. The firmware's board, with --mcu,
// runs a millisecond at a time as the clock is stepped. Only tests run this,
// for the tracker's logic; orvisto-sim itself keeps its runs in real time.
#include <algorithm>
#include <functional>
#include <mutex>

#include "Sim/simulator.h"
#include "tests/rig/manual_clock.h"

namespace {

// Steps of a millisecond, as often as the board's own thread looks at its
// port in real time: a command is taken, and its turn begins, within one.
class SteppedClock final : public ManualClock {
public:
    bool stepped() const override { return true; }
    void follow(std::function<void(time_point)> step) override { follower_ = std::move(step); }
    void sleep_until(time_point t) override
    {
        if (!follower_) return ManualClock::sleep_until(t);
        // The camera's reads and the loop's pauses may step it from two threads.
        std::lock_guard<std::mutex> lock(mutex_);
        while (now() < t) {
            ManualClock::sleep_until(std::min(t, now() + seconds(0.001)));
            follower_(now());
        }
    }

private:
    std::function<void(time_point)> follower_;
    std::mutex mutex_;
};

// A pause that moves the mount's clock instead of sleeping.
class SteppingPacer final : public Pacer {
public:
    explicit SteppingPacer(ManualClock& clock) : clock_(clock) {}
    void pause_ms(int milliseconds) override { clock_.advance_ms(milliseconds); }

private:
    ManualClock& clock_;
};

}  // namespace

int main(int argc, char** argv)
{
    SteppedClock clock;
    SteppingPacer pacer(clock);
    return run_simulator(argc, argv, FramePolicy::newest, {clock, pacer, true});
}
