// What a simulated run did, iteration by iteration: a CSV written as the run
// goes, so that a run cut short still leaves its rows so far, and a plot
// drawn at the end.
#pragma once

#include <sys/types.h>

#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct TraceRow {
    int iteration;
    double time;                     // seconds from the end of the first iteration
    int posX, posY;                  // the tracker's centroid; INT_MIN when no target
    int pan, tilt;                   // as the board last received them
    double pan_actual, tilt_actual;  // where the servos stood; NaN when not seen
    double frame_age_ms;             // age of the frame the iteration used; NaN when unknown
    // The servo pulses of a simulated microcontroller board; NaN without one.
    double pan_us = std::numeric_limits<double>::quiet_NaN();
    double tilt_us = std::numeric_limits<double>::quiet_NaN();
};

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Starts the CSV at `path`, replacing any earlier file, with its header
    // "iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_actual,frame_age_ms,pan_us,tilt_us".
    // False, with errno set, when it cannot be written; the rows are then
    // only kept for the plot.
    bool start_csv(const std::string& path);
    // Keeps the row and appends it to the CSV, on disk at once; posX and
    // posY are left empty when there was no target, the angles reached,
    // frame_age_ms and the pulse widths when unknown. A row is on disk
    // whole or not at all: a write that fails (a full disk) is cut back to
    // the rows before it, and the CSV is given up. False when the CSV has
    // failed, now or before.
    bool add(const TraceRow& row);

    // A PNG with three panels over time, each framed in dark lines: the
    // target's offset from the frame's centre (x blue, y orange; from minus
    // to plus half the frame's larger side, the centre circle's radius
    // dashed at +-radius; gaps where there was no target), the pan (green)
    // and tilt (violet) angles from 30 to 130 degrees as the servos stood,
    // wide, under those commanded, thin and near black (only those, in the
    // servos' colours, when no row saw the servos), and the age of the
    // frame used (red; from 0 to at least 100 ms). Time runs from 0 at the
    // panels' left side to the last row's time, at least 1 s, at their right.
    bool write_plot(const std::string& path, cv::Size frame_size = cv::Size(640, 480)) const;

private:
    // Appends `text` whole, or cuts the file back and closes it.
    bool append(const std::string& text);

    std::vector<TraceRow> rows_;
    int csv_ = -1;          // the CSV's descriptor while it is written
    off_t csv_length_ = 0;  // its length up to the end of the last whole row
};
