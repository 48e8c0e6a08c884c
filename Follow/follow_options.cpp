#include "Follow/follow_options.h"

#include "Board/host/board_path.h"
#include "Common/option_table.h"

namespace {

// The slowest servos orvisto-desk takes: slower, the follower would never
// be seen to arrive.
constexpr double kSlowestServo = 1;  // degrees a second

const option_table::Table<FollowOptions> kOptions = {
    {"--camera", "N|PATH",
     "a camera number (0 is the first that captures video), a camera's\n"
     "device (/dev/video2, /dev/v4l/by-id/...) or a recording; default\n"
     "the last camera",
     [](FollowOptions& o, const char* v, std::string&) {
         o.camera = source_named(v);
         return true;
     }},
    {"--board", "PATH",
     std::string("the motor board's port (default ") + kBoardRuleLink + ", else "
         + kDefaultBoardPath + ")",
     [](FollowOptions& o, const char* v, std::string&) {
         o.board = v;
         return true;
     }},
    {"--no-board", nullptr, "only watch: no port, no message",
     [](FollowOptions& o, const char*, std::string&) { return o.no_board = true; }},
    {"--band", "FILE", "the band that orvisto-tune --save-band wrote (default the yellow band)",
     [](FollowOptions& o, const char* v, std::string&) {
         o.band = v;
         return true;
     }},
    {"--calibrate", nullptr,
     "with the target still in view, turn pan then tilt a few degrees\n"
     "each way, learn the mount's wiring and write it to the calibration",
     [](FollowOptions& o, const char*, std::string&) { return o.calibrate = true; }},
    {"--save-lens", nullptr,
     "learn the lens's scale from the follower's own turns and write it\n"
     "to the calibration as the run ends, its wiring (else the default) kept:\n"
     "nothing to do but follow, where --calibrate turns the servos itself",
     [](FollowOptions& o, const char*, std::string&) { return o.save_lens = true; }},
    {"--calibration", "FILE", "the calibration (default $XDG_CONFIG_HOME/orvisto/follow.conf)",
     [](FollowOptions& o, const char* v, std::string&) {
         o.calibration = v;
         return true;
     }},
    {"--hold", "S", "seconds without the target before --lost applies (default 1)",
     [](FollowOptions& o, const char* v, std::string& m) {
         if (option_table::number_in(v, 0, 3600, o.hold)) return true;
         m = std::string("--hold takes seconds, not \"") + v + "\"";
         return false;
     }},
    {"--lost", "hold|home|sweep", "then stay (default), go to the rest pose, or search slowly",
     [](FollowOptions& o, const char* v, std::string& m) {
         if (lost_mode_named(v, o.lost)) return true;
         m = std::string("--lost takes hold, home or sweep, not \"") + v + "\"";
         return false;
     }},
    {"--servo-speed", "DEG_S", "how fast the servos turn (default 500, a micro servo's)",
     [](FollowOptions& o, const char* v, std::string& m) {
         if (option_table::number_in(v, kSlowestServo, 10000, o.servo_speed)) return true;
         m = std::string("--servo-speed takes 1 to 10000 degrees a second, not \"") + v + "\"";
         return false;
     }},
    {"--no-window", nullptr, "no window: one status line a second",
     [](FollowOptions& o, const char*, std::string&) {
         o.window = false;
         return true;
     }},
    {"--trace", "FILE", "a row per frame: capture time, offsets, pose at capture, commands sent",
     [](FollowOptions& o, const char* v, std::string&) {
         o.trace = v;
         return true;
     }},
    {"--help", nullptr, "this text", [](FollowOptions&, const char*, std::string&) { return true; },
     true},
};

}  // namespace

std::string follow_usage(const char* program)
{
    return std::string("usage: ") + program + " [options]\n"
           + option_table::usage_lines(kOptions, 22);
}

option_table::Parse parse_options(int argc, char** argv, FollowOptions& options)
{
    option_table::Parse read = option_table::parse(kOptions, argc, argv, options);
    if (read.outcome != option_table::Outcome::run) return read;
    if (options.calibrate && options.no_board)
        return option_table::wrong_line("--calibrate turns the servos, and --no-board has none");
    if (options.save_lens && options.no_board)
        return option_table::wrong_line(
            "--save-lens learns from the servos' turns, and --no-board has none");
    if (options.save_lens && options.calibrate)
        return option_table::wrong_line("--calibrate writes the lens's scale itself");
    return read;
}
