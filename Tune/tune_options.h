// Command line of orvisto-tune.
#pragma once

#include <cstdio>
#include <string>

#include "Tune/source.h"

struct TuneOptions {
    enum class Mode { tune, check, lock, unlock, help };
    Mode mode = Mode::tune;
    Source source;       // camera 1 unless told otherwise
    bool faces = false;  // also the face detector's "result" window
    std::string save_band;  // where to write the band at the end, when given
};

// Fills options from argv; false (with the usage on stderr) on a bad line.
bool parse_options(int argc, char** argv, TuneOptions& options);

// The usage text, for --help on stdout and for mistakes on stderr.
void print_usage(std::FILE* to, const char* program);
