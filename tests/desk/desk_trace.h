// orvisto-desk's trace as the tests read it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace desk_test {

struct Row {
    double t, target_pan, target_tilt, pan, tilt;
    std::optional<double> err_x, err_y;  // while seen
    bool seen;
    long messages;
    std::optional<double> distractor_x, distractor_y;  // while the note is in view
    double target_radius = 0, visible_share = 1;
    std::optional<double> events_s;  // when the events count from, once they do
};

// The rows of a trace file; empty when there is none yet. A row still being
// written is left out. Columns are found by their names in the header.
std::vector<Row> read_trace(const std::string& path);

// Watches a run of orvisto-desk until `done`, then ends it with SIGTERM, as
// --duration would. A run with --at-signal gets the SIGUSR1 that starts its
// events once `cue` holds, and `done` is asked only after it; no cue, no
// signal. A run that ends by itself, or `timeout_s`, ends the watch too.
void watch_desk_run(support::Process& desk, const std::function<bool()>& cue,
                    const std::function<bool()>& done, double timeout_s);

}  // namespace desk_test
