// Command line of orvisto-tune.
#pragma once

#include <string>

#include "Common/option_table.h"
#include "Common/source.h"

struct TuneOptions {
    enum class Mode { tune, check, lock, unlock };
    Mode mode = Mode::tune;
    Source source;          // camera 1 unless told otherwise
    bool faces = false;     // also the face detector's "result" window
    std::string save_band;  // where to write the band at the end, when given
};

// Fills options from argv; an error's message names the option that was
// wrong. Prints nothing: option_table::answer does.
option_table::Parse parse_options(int argc, char** argv, TuneOptions& options);

// The usage text, for --help and for mistakes.
std::string tune_usage(const char* program);
