// orvisto-sim with the newest-frame policy switched off: the tracker takes
// the frames as the camera's queue hands them over. Only tests run this, to
// show what the policy mends.
#include "Sim/simulator.h"

int main(int argc, char** argv) { return run_simulator(argc, argv, FramePolicy::as_queued); }
