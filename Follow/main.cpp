// orvisto-follow: a second tracker on the tracker's locator, cameras and
// board, whose law centres the target across the camera's delay and rests
// in silence. Orvisto itself is unchanged.
#include <cstdio>
#include <string>

#include "Follow/follow_options.h"
#include "Follow/follow_run.h"

int main(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "orvisto-follow";
    FollowOptions options;
    std::string error;
    if (!parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "orvisto-follow: %s\n", error.c_str());
        print_usage(stderr, program);
        return 2;
    }
    if (options.help) {
        print_usage(stdout, program);
        return 0;
    }
    return run_follow(options);
}
