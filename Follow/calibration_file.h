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

#include "Follow/bearing.h"

// $XDG_CONFIG_HOME/orvisto/follow.conf, XDG_CONFIG_HOME only when it is an
// absolute path, else $HOME/.config; empty when neither is known.
std::string default_calibration_path();

// Reads the file; none with `error` naming what is wrong in it.
std::optional<Wiring> read_calibration(const std::string& path, std::string& error);
// Writes it, making its folder as needed; false with `error`.
bool write_calibration(const std::string& path, const Wiring& wiring, std::string& error);
