/*
 * Turns the command line into FollowOptions by way of one table, which serves both the parser and
 * the help text, so a new row shows up in both. Each row's function stores its value or refuses it
 * with a message. parse_options() then refuses pairs of options that contradict each other, which
 * no single row can see.
 */
#include "Follow/follow_options.h"

#include "Board/host/board_path.h"
#include "Common/option_table.h"
#include "Follow/adaptive_band.h"

namespace {

// The slowest servos orvisto-desk takes: slower, the follower would never
// be seen to arrive.
constexpr double kSlowestServo = 1;  // degrees a second

// --smooth's caps: a pan that a film's viewer can follow, up to the servos'
// own speed; an acceleration from a slow ease to near a step's.
constexpr SmoothCaps kGentlest{1, 1}, kSharpest{500, 5000};

// "DEG_S,DEG_S2", each within its range.
bool smooth_caps_of(const char* text, SmoothCaps& caps)
{
    // Splits at the first comma: "60,300" gives a speed of 60 and an acceleration of 300. A second
    // comma would stay in the acceleration's text.
    const std::string both(text);
    const std::size_t comma = both.find(',');
    if (comma == std::string::npos) return false;
    // Both numbers are read into a local first, so a bad acceleration does not leave the caller
    // with half a pair.
    SmoothCaps read{};
    if (!option_table::number_in(both.substr(0, comma).c_str(), kGentlest.speed, kSharpest.speed,
                                 read.speed)
        || !option_table::number_in(both.substr(comma + 1).c_str(), kGentlest.acceleration,
                                    kSharpest.acceleration, read.acceleration))
        return false;
    caps = read;
    return true;
}

// A row holds the option's name, its value's name (null for a flag), the help text and the
// function that stores it. That function returns false to refuse the value, with the reason in its
// last argument. Flags written as `return o.x = true` set the field and accept in one expression.
const option_table::Table<FollowOptions> kOptions = {
    {"--camera", "N|PATH",
     "a camera number (0 is the first that captures video), a camera's\n"
     "device (/dev/video2, /dev/v4l/by-id/...) or a recording; default\n"
     "the last camera",
     [](FollowOptions& o, const char* v, std::string&) {
         // This row refuses no text itself; source_named() decides what kind of source it names.
         o.camera = source_named(v);
         return true;
     }},
    {"--board", "PATH",
     std::string("the motor board's port (default ") + kBoardRuleLink + ", else "
         + kDefaultBoardPath + ")",
     [](FollowOptions& o, const char* v, std::string&) {
         // Only the text is kept, as for the other path options here; nothing is opened while the
         // options are read.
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
         // The reason is built only on a refusal and quotes the user's own text back.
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
         // The limits in the message are written out by hand, so a change to kSlowestServo or to
         // 10000 has to be made there too.
         if (option_table::number_in(v, kSlowestServo, 10000, o.servo_speed)) return true;
         m = std::string("--servo-speed takes 1 to 10000 degrees a second, not \"") + v + "\"";
         return false;
     }},
    {"--servo", "ideal|micro",
     "how the servos reach an angle: at their speed and exactly (default),\n"
     "or as hobby micro servos do, trailing it by their position loop and\n"
     "stopping within their dead band of it",
     [](FollowOptions& o, const char* v, std::string& m) {
         if (servo_kind_named(v, o.servos)) return true;
         m = std::string("--servo takes ideal or micro, not \"") + v + "\"";
         return false;
     }},
    {"--smooth", "DEG_S,DEG_S2",
     "for a camera filmed through: each servo's command turns at most\n"
     "DEG_S degrees a second (1 to 500) and speeds up or slows down by\n"
     "at most DEG_S2 degrees a second squared (1 to 5000)",
     [](FollowOptions& o, const char* v, std::string& m) {
         // Read into a local and copied only once both numbers pass, so a refused pair leaves
         // `o.smooth` as it was.
         SmoothCaps caps{};
         if (smooth_caps_of(v, caps)) {
             o.smooth = caps;
             return true;
         }
         // These ranges repeat kGentlest and kSharpest, as the help text above does; the three
         // must change together.
         m = std::string("--smooth takes DEG_S,DEG_S2: 1 to 500 degrees a second, 1 to 5000 "
                         "degrees a second squared, not \"")
             + v + "\"";
         return false;
     }},
    {"--no-lock", nullptr,
     "leave the camera's automatic exposure and white balance on (by\n"
     "default they are locked where they settle and handed back at the end)",
     [](FollowOptions& o, const char*, std::string&) {
         // The option is worded as a negative and the field as a positive, so giving it clears the
         // field; --no-window works the same way.
         o.lock = false;
         return true;
     }},
    {"--band-adapt", "on|off",
     "the band follows the target's colour over a few seconds (default\n"
     "on): "
         + band_adapt_limits(),
     [](FollowOptions& o, const char* v, std::string& m) {
         // Made a string so that == compares the text rather than two pointers.
         const std::string value = v;
         if (value == "on" || value == "off") {
             // Only "on" or "off" gets this far, so anything that is not "on" is "off".
             o.band_adapt = value == "on";
             return true;
         }
         m = "--band-adapt takes on or off, not \"" + value + "\"";
         return false;
     }},
    {"--whole-degrees", nullptr,
     "send whole degrees, as to an older board, even to a board that takes\n"
     "twentieths of a degree (to compare the two)",
     [](FollowOptions& o, const char*, std::string&) { return o.whole_degrees = true; }},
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
    {"--publish", "PATH",
     "a Unix socket there: a JSON line per frame to each client, and\n"
     "its commands (pause, resume, look PAN TILT, home, pick X Y, status)",
     [](FollowOptions& o, const char* v, std::string&) {
         o.publish = v;
         return true;
     }},
    {"--help", nullptr, "this text", [](FollowOptions&, const char*, std::string&) { return true; },
     true},
};

}  // namespace

std::string follow_usage(const char* program)
{
    // Built from the same table that the parser reads.
    return std::string("usage: ") + program + " [options]\n"
           + option_table::usage_lines(kOptions, 22);
}

option_table::Parse parse_options(int argc, char** argv, FollowOptions& options)
{
    // Fills `options` as it goes, so they may already be changed when a later check refuses the
    // line; a caller should use them only when the outcome is `run`.
    option_table::Parse read = option_table::parse(kOptions, argc, argv, options);
    // Help or a refused option goes back at once, before the pairs are looked at.
    if (read.outcome != option_table::Outcome::run) return read;
    // Pairs are checked after the whole line is read, so the order in which the user typed them
    // does not matter. With --calibrate, --save-lens and --no-board together, this first check
    // gives the message.
    if (options.calibrate && options.no_board)
        return option_table::wrong_line("--calibrate turns the servos, and --no-board has none");
    if (options.save_lens && options.no_board)
        return option_table::wrong_line(
            "--save-lens learns from the servos' turns, and --no-board has none");
    // Both would write the lens's scale to the calibration, so only one of them may be asked for
    // in a run.
    if (options.save_lens && options.calibrate)
        return option_table::wrong_line("--calibrate writes the lens's scale itself");
    return read;
}
