// The calibration's file: a few "key value" lines, written by --calibrate
// and read by later runs.
//
//     # orvisto-follow calibration
//     swapped no
//     pan_sign 1
//     tilt_sign -1
//     degrees_per_pixel 0.1034
#pragma once

#include <optional>
#include <string>

#include "Common/wiring.h"

// $XDG_CONFIG_HOME/orvisto/follow.conf, XDG_CONFIG_HOME only when it is an
// absolute path, else $HOME/.config; empty when neither is known.
std::string default_calibration_path();
// Why it is empty, in the words the follower and the doctor both say.
inline constexpr char kNoCalibrationPlace[] =
    "no place for its calibration: HOME is not set and XDG_CONFIG_HOME is not an absolute path";

// Reads the file; none with `error` naming what is wrong in it.
std::optional<Wiring> read_calibration(const std::string& path, std::string& error);

// The calibration a run takes from `path`. A file named on the command line
// must be there; at the default path, nothing there means no calibration,
// and the run takes the desk's wiring. The follower and the doctor both
// look with this, so that they cannot disagree.
struct CalibrationLookup {
    bool there = false;            // a file to read (or one was named)
    std::optional<Wiring> wiring;  // read from it
    std::string error;             // what is wrong with it, when there and not read
};
CalibrationLookup look_up_calibration(const std::string& path, bool named);

// Writes it, making its folder as needed; false with `error`, the file
// that was there left as it was and nothing new beside it.
bool write_calibration(const std::string& path, const Wiring& wiring, std::string& error);
