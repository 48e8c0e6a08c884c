// Command line of orvisto-doctor.
#pragma once

#include <cstdio>
#include <string>

struct DoctorOptions {
    std::string board = "/dev/ttyACM0";  // the port the tracker writes to
    bool board_named = false;            // --board given
    bool follow = false;                 // check what orvisto-follow needs instead
    bool help = false;
};

// Fills options from argv; false (with the usage on stderr) on a bad line.
bool parse_doctor_options(int argc, char** argv, DoctorOptions& options);

// The usage, from the same table as the parser.
void print_doctor_usage(std::FILE* to, const char* program);
