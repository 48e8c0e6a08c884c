// The headless check: would the tracker find its target in this footage?
#pragma once

#include <optional>
#include <string>

#include "Common/source.h"

// Reads the recording to its end through the tracker's locator with the
// built-in band and prints, on standard output, in how many frames it
// finds a target and how far the centroid wanders. The exit status: 1 when
// the recording cannot be opened, holds no frame, or stops before the
// frames it announces (a damaged or cut-short file, said on standard error).
int run_check(const Source& source);

// How many frames a recording says it holds, and whether that is a count
// its container keeps (an AVI's header; the files of an image sequence) or
// one the video library works out from its duration and frame rate
// (Matroska, WebM, Ogg, MP4 and the rest, as far as this tool goes).
struct Announced {
    long frames;
    bool exact;
};
// None when the recording at `path` says nothing.
std::optional<Announced> announced_frames(const std::string& path);

// Whether `read` frames are all of the announced ones: all of an exact
// count; of an estimate, all but what a duration off by a little, or a rate
// that is not quite steady, makes of it.
bool read_to_the_end(long read, std::optional<Announced> announced);
