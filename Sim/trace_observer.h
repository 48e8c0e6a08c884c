// The simulated run's trace, written as the tracker's loop runs: the CSV
// sim-trace.csv a row per iteration, and its plot sim-trace.png at the end.
#pragma once

#include <opencv2/core.hpp>

#include "Code/app/frame_loop.h"
#include "Rig/mount.h"
#include "Sim/trace.h"

class TraceObserver final : public LoopObserver {
public:
    // What the simulator sees of the run besides the tracker's own report.
    struct Sight {
        // The mount's board and servos: not a device given on the command
        // line, whose servos the simulator cannot see.
        bool board = true;
        // The age of each frame: the simulated camera's, not a recording's.
        bool frame_age = true;
    };

    // Messages on standard error start with `program`.
    TraceObserver(const char* program, Mount& mount, Sight sight);

    // Starts the CSV: a run whose startup fails (no assets in the folder, no
    // camera) leaves no trace files behind, and an earlier run's stay as
    // they were.
    void loop_starting() override;
    void iteration_done(const IterationReport& report) override;
    // Draws the plot, once the loop ran.
    void finish();

private:
    TraceRow row_of(const IterationReport& report);

    const char* program_;
    Mount& mount_;
    Sight sight_;
    Trace trace_;
    bool started_ = false, csv_failed_ = false;
    // For the plot: the simulated camera's size until an iteration gives the real one.
    cv::Size frame_size_;
    SimClock::time_point start_;  // on the mount's clock
};
