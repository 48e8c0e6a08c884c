// The headless check: would the tracker find its target in this footage?
#pragma once

#include <optional>
#include <string>

#include "Tune/source.h"

// Reads the recording to its end through the tracker's locator with the
// built-in band and prints, on standard output, in how many frames it
// finds a target and how far the centroid wanders. The exit status: 1 when
// the recording cannot be opened, holds no frame, or stops before the
// frames it announces (a damaged or cut-short file, said on standard error).
int run_check(const Source& source);

// How many frames the recording at `path` says it holds; none when it
// does not say.
std::optional<long> announced_frames(const std::string& path);

// Whether `read` frames are all of the `announced` ones, allowing for a
// count the container only estimates from its duration and frame rate.
bool read_to_the_end(long read, std::optional<long> announced);
