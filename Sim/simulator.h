// orvisto-sim: the tracker's own loop, panel and tracking step on a
// simulated pan-tilt mount, or on a recorded video.
#pragma once

#include "Code/app/pacer.h"
#include "Rig/sim_clock.h"

// How the tracker takes its frames from the simulated camera: the newest,
// as Orvisto takes them from a real one, or as they queued up, which only a
// test wants, to show what the newest-frame policy mends.
enum class FramePolicy { newest, as_queued };

// How the run passes its time: the mount's clock and the loop's pauses.
struct SimTime {
    SimClock& clock;
    Pacer& pacer;
    // Whether each message to the virtual board waits until the mount took
    // it: so must it on a clock that only the pauses move.
    bool settled_messages = false;
};

// The whole program on the steady clock with real sleeps; returns its exit
// status.
int run_simulator(int argc, char** argv, FramePolicy policy);
// The same on `time`.
int run_simulator(int argc, char** argv, FramePolicy policy, const SimTime& time);
