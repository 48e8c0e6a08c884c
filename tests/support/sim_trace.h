// orvisto-sim's trace, sim-trace.csv, as the tests read it back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TraceLine {
    int iteration;
    double time_s;
    bool seen;      // a target was found
    double dx, dy;  // its offset from the frame's centre (640 x 480 frames)
    int pan, tilt;  // commanded
    double pan_actual, tilt_actual;
    double frame_age_ms;     // NaN when the trace left it empty
    double pan_us, tilt_us;  // the measured pulses; NaN without them
};

// Every row of the trace at `path`, by the names in its header.
std::vector<TraceLine> read_trace(const std::string& path);

// Lines in the file, the header included.
std::size_t lines_in(const std::string& path);

// The median frame age of the rows.
double median_frame_age_ms(const std::vector<TraceLine>& rows);
