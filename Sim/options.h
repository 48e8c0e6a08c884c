// Command line of orvisto-sim.
#pragma once

#include <optional>
#include <string>

#include "target.h"

struct SimOptions {
    std::optional<std::string> camera;  // video file or image sequence instead of the rig
    std::optional<std::string> board;   // motor device instead of the virtual board
    std::optional<long> frames;         // close the window after this many iterations
    Target::Motion target = Target::Motion::path;
    bool track = false;                 // switch tracking on in the first iteration
};

// Fills options from argv; false (with a message on stderr) on a bad line.
bool parse_options(int argc, char** argv, SimOptions& options);
