// Command line of orvisto-doctor.
#pragma once

#include <string>

#include "Board/host/board_path.h"
#include "Common/option_table.h"
#include "Doctor/checked.h"

struct DoctorOptions {
    std::string board;  // --board; empty: the checked program's own port
    Checked checked = Checked::tracker;
    std::string publish;  // --publish, with --follow: the follower's socket to check
};

// Fills options from argv; an error's message names the option that was
// wrong. Prints nothing: option_table::answer does.
option_table::Parse parse_doctor_options(int argc, char** argv, DoctorOptions& options);

// The usage, from the same table as the parser.
std::string doctor_usage(const char* program);
