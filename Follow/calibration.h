// Learning how the mount is wired from how the target moves: pan is turned a
// few degrees each way, then tilt, and the target's centroid is seen at
// each. The servo that moves it mostly along x is the x servo; the way it
// moves gives the sign; how far, the degrees per pixel.
#pragma once

#include <optional>
#include <string>

#include "Follow/bearing.h"

struct Centroid {
    double x, y;
};

// The target's centroid with one servo turned `degrees` below and above
// where it started; none where the target was not seen.
struct AxisSweep {
    double degrees;
    std::optional<Centroid> below, above;
};

struct CalibrationResult {
    std::optional<Wiring> wiring;
    std::string error;  // why not, when there is none
};

// Pixels the target must move for a turn to count as movement, per degree.
constexpr double kLeastPixelsPerDegree = 2;

CalibrationResult calibrate(const AxisSweep& pan, const AxisSweep& tilt);
