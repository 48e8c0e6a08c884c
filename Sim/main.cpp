// orvisto-sim: the tracker on a simulated pan-tilt camera mount.
#include "simulator.h"

int main(int argc, char** argv) { return run_simulator(argc, argv, FramePolicy::newest); }
