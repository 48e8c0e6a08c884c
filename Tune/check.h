// The headless check: would the tracker find its target in this footage?
#pragma once

#include <string>

#include "frame_source.h"

// Reads the recording to its end through the tracker's locator with the
// built-in band and prints, on standard output, in how many frames it
// finds a target and how far the centroid wanders. The exit status: 1 when
// the recording cannot be opened or holds no frame.
int run_check(const CameraOpener& open, const std::string& name);
