// orvisto-sim: the tracker on a simulated pan-tilt camera mount.
#include "Sim/simulator.h"

int main(int argc, char** argv) { return run_simulator(argc, argv, FramePolicy::newest); }
