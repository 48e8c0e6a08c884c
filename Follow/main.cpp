// orvisto-follow: a second tracker on the tracker's locator, cameras and
// board, whose law centres the target across the camera's delay and rests
// in silence. Orvisto itself is unchanged.
#include "Follow/follow_options.h"
#include "Follow/follow_run.h"

int main(int argc, char** argv)
{
    FollowOptions options;
    const option_table::Parse line = parse_options(argc, argv, options);
    if (line.outcome != option_table::Outcome::run)
        return option_table::answer(line, "orvisto-follow", follow_usage(argv[0]));
    return run_follow(options);
}
