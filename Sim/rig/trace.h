// What a simulated run did, iteration by iteration, for a look afterwards.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct TraceRow {
    int iteration;
    double time;     // seconds, the frame's time on the rig's clock
    int posX, posY;  // the tracker's centroid; INT_MIN when no target
    int pan, tilt;   // as the board last received them
};

class Trace {
public:
    void add(const TraceRow& row) { rows_.push_back(row); }
    const std::vector<TraceRow>& rows() const { return rows_; }

    // "iteration,time_s,posX,posY,pan,tilt", then one line per row; posX and
    // posY are left empty when there was no target. False when unwritable.
    bool write_csv(const std::string& path) const;
    // A PNG with two panels over time: the target's offset from the frame's
    // centre (x and y, with the centre circle's radius dashed at +-radius;
    // gaps where there was no target) and the pan and tilt angles.
    bool write_plot(const std::string& path, cv::Size frame_size = cv::Size(640, 480)) const;

private:
    std::vector<TraceRow> rows_;
};
