// orvisto-sim on a clock of its own that nothing but the run moves: the
// camera's reads wait for its next capture and the loop's pauses step it,
// so a run takes its compute time alone. Only tests run this, on the
// virtual board, for the tracker's logic; orvisto-sim itself keeps its runs
// in real time.
#include "Sim/simulator.h"
#include "tests/sim/manual_clock.h"

namespace {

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
    ManualClock clock;
    SteppingPacer pacer(clock);
    return run_simulator(argc, argv, FramePolicy::newest, {clock, pacer, true});
}
