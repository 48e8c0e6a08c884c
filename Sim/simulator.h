// orvisto-sim: the tracker's own loop, panel and tracking step on a
// simulated pan-tilt mount, or on a recorded video.
#pragma once

// How the tracker takes its frames from the simulated camera: the newest,
// as Orvisto takes them from a real one, or as they queued up, which only a
// test wants, to show what the newest-frame policy mends.
enum class FramePolicy { newest, as_queued };

// The whole program; returns its exit status.
int run_simulator(int argc, char** argv, FramePolicy policy);
