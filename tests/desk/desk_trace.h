// orvisto-desk's trace as the tests read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

}  // namespace desk_test
