/*
 * Reads the arguments from left to right into SimOptions and stops at the first one it cannot use.
 * What was set before that stays set, and an option given twice keeps its last value.
 */
#include "options.h"

#include <cstdlib>
#include <iostream>

namespace {

void usage(const char* program)
{
    std::cerr << "usage: " << program
              << " [--camera SOURCE] [--board PATH] [--frames N] [--target still|path] [--track]\n"
                 "  --camera SOURCE  frames from a video file or image sequence (\"f/%04d.png\")\n"
                 "                   instead of the simulated pan-tilt camera\n"
                 "  --board PATH     send the angles to that device instead of the\n"
                 "                   simulated motor board\n"
                 "  --frames N       close the window after N frames\n"
                 "  --target MOTION  the yellow target stands still or follows a path\n"
                 "                   (default: path)\n"
                 "  --track          start with tracking switched on\n";
}

bool parse_count(const std::string& text, long& count)
{
    // end shows where the number stopped: "12" passes, "12x" leaves end on the x, and "0" or "-3"
    // fails the test for a positive count.
    char* end = nullptr;
    count = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && count > 0;
}

}  // namespace

bool parse_options(int argc, char** argv, SimOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // False for the last argument, so a trailing "--camera" matches no branch and ends in the
        // usage text.
        const bool has_value = i + 1 < argc;
        if (arg == "--track") {
            options.track = true;
        } else if (arg == "--camera" && has_value) {
            // Stepping i here keeps the loop from reading the value as an option; a value that
            // starts with dashes is taken as it stands.
            options.camera = argv[++i];
        } else if (arg == "--board" && has_value) {
            options.board = argv[++i];
        } else if (arg == "--frames" && has_value) {
            // Parsed into a local, so a bad number leaves options.frames as it was.
            long count = 0;
            if (!parse_count(argv[++i], count)) {
                std::cerr << argv[0] << ": --frames needs a positive whole number\n";
                return false;
            }
            options.frames = count;
        } else if (arg == "--target" && has_value) {
            if (!parse_motion(argv[++i], options.target)) {
                std::cerr << argv[0] << ": --target is still or path\n";
                return false;
            }
        } else {
            usage(argv[0]);
            return false;
        }
    }
    return true;
}
