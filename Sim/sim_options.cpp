/*
 * Reads the command line into SimOptions and writes the usage text, both from the one table
 * kOptions. An entry's handler stores its value, or returns false with a message when the value is
 * wrong. What depends on two options at once is checked in parse_options() after the whole line is
 * read, so the options may come in any order; SimLine carries the name needed for one of those
 * checks.
 */
#include "Sim/sim_options.h"

#include <cfloat>
#include <climits>

namespace {

// Deeper than any camera driver's queue is of no use.
const long kMaxCameraQueue = 64;

// The options so far, and the last one that needs --mcu.
struct SimLine {
    SimOptions& options;
    // With several of them the later one is named: "--boot-wait 500 --without-udev-rule" without
    // --mcu is refused over --without-udev-rule.
    const char* mcu_only = nullptr;
};

const option_table::Table<SimLine> kOptions = {
    {"--camera", "SOURCE",
     "frames from a video file or image sequence\n"
     "(\"f/%04d.png\") instead of the simulated pan-tilt camera",
     [](SimLine& l, const char* v, std::string&) {
         l.options.camera = v;
         return true;
     }},
    {"--board", "PATH",
     "send the angles to that device, such as a real motor\n"
     "board, instead of the simulated one: the real servos\n"
     "move, the simulated camera stays where it is",
     [](SimLine& l, const char* v, std::string&) {
         l.options.board = v;
         return true;
     }},
    {"--mcu", nullptr,
     "the simulated motor board is the board's own firmware\n"
     "(board/orvisto-board.elf beside this program) on a\n"
     "simulated ATmega328P. As an Uno does, it resets when\n"
     "DTR rises on its port, and its bootloader then takes\n"
     "the bytes of the next second; when it starts, its port\n"
     "gets what the udev rule board/99-orvisto-board.rules\n"
     "runs. Without --mcu the virtual board keeps its\n"
     "simpler model: it never resets",
     [](SimLine& l, const char*, std::string&) { return l.options.mcu = true; }},
    {"--boot-wait", "MS",
     "with --mcu: the bootloader's wait after a reset, 0 to\n"
     "60000 ms (default: 1000)",
     [](SimLine& l, const char* v, std::string& message) {
         // The message takes its limit from kMaxBootWaitMs, but the help text above spells out
         // 60000: a new limit needs both changed.
         if (!parse_boot_wait_ms(v, l.options.mcu_board.boot_wait_ms)) {
             message = "--boot-wait needs a whole number of milliseconds from 0 to "
                       + std::to_string(kMaxBootWaitMs);
             return false;
         }
         l.mcu_only = "--boot-wait";
         return true;
     }},
    {"--without-udev-rule", nullptr,
     "with --mcu: the port stays as the kernel makes it,\n"
     "HUPCL on, as on a machine without the rule: every\n"
     "message then resets the board",
     [](SimLine& l, const char*, std::string&) {
         l.options.mcu_board.udev_rule.clear();
         l.mcu_only = "--without-udev-rule";
         return true;
     }},
    {"--frames", "N",
     "close the window at frame N, as its close button\n"
     "would: the run ends one frame later",
     [](SimLine& l, const char* v, std::string& message) {
         long count = 0;
         // From 1, since SimInput counts iterations from 1 and would never meet a 0. With 5, the
         // close request comes in iteration 5 and the run ends after the 6th.
         if (!option_table::whole_number_in(v, 1, LONG_MAX, count)) {
             message = "--frames needs a positive whole number up to " + std::to_string(LONG_MAX);
             return false;
         }
         l.options.frames = count;
         return true;
     }},
    {"--target", "MOTION",
     "the yellow target stands still, follows a path the\n"
     "tracker keeps up with, or a fast one that outruns it\n"
     "(default: path)",
     [](SimLine& l, const char* v, std::string& message) {
         if (parse_motion(v, l.options.target)) return true;
         message = "--target is still, path or fast";
         return false;
     }},
    {"--track", nullptr, "start with tracking switched on",
     [](SimLine& l, const char*, std::string&) { return l.options.track = true; }},
    {"--camera-queue", "N",
     "buffers of the simulated camera's driver queue,\n"
     "1 to 64 (default: 4)",
     [](SimLine& l, const char* v, std::string& message) {
         long count = 0;
         if (!option_table::whole_number_in(v, 1, kMaxCameraQueue, count)) {
             message =
                 "--camera-queue needs a whole number from 1 to " + std::to_string(kMaxCameraQueue);
             return false;
         }
         // At most 64 by now, so the cast to int loses nothing.
         l.options.mount.camera_queue = static_cast<int>(count);
         return true;
     }},
    {"--servo-speed", "DEG_PER_S",
     "how fast the simulated servos turn\n"
     "(default: 500, a micro servo's 0.12 s per 60 degrees)",
     [](SimLine& l, const char* v, std::string& message) {
         double& speed = l.options.mount.servo_speed;
         // The range lets 0 in, as --camera-latency below needs, so the second test turns it away
         // here: servos at 0 degrees a second would never move.
         if (option_table::number_in(v, 0, DBL_MAX, speed) && speed > 0) return true;
         message = "--servo-speed needs a positive number of degrees a second";
         return false;
     }},
    {"--camera-latency", "MS",
     "from a capture to its frame in the driver's queue, as a\n"
     "USB webcam hands it over, 0 to 10000 (default: 100)",
     [](SimLine& l, const char* v, std::string& message) {
         if (option_table::number_in(v, 0, 10'000, l.options.mount.camera_latency_ms)) return true;
         message = "--camera-latency needs milliseconds from 0 to 10000";
         return false;
     }},
    {"--help", nullptr, "this text", [](SimLine&, const char*, std::string&) { return true; },
     true},
};

}  // namespace

std::string sim_usage(const char* program)
{
    // These lines are typed by hand, unlike the list that follows them: a new option must go in
    // here as well as in kOptions.
    return std::string("usage: ") + program
           + " [--camera SOURCE] [--board PATH | --mcu] [--frames N] [--target still|path|fast]\n"
             "       [--track] [--camera-queue N] [--servo-speed DEG_PER_S] [--camera-latency MS]\n"
             "       [--boot-wait MS] [--without-udev-rule]\n"
           + option_table::usage_lines(kOptions, 21);
}

option_table::Parse parse_options(int argc, char** argv, SimOptions& options)
{
    // The handlers write straight into the caller's options, so after a refusal these may be
    // partly filled and aren't to be used.
    SimLine line{options};
    option_table::Parse read = option_table::parse(kOptions, argc, argv, line);
    // Help and errors leave first, so the checks below see a line that was read to its end.
    if (read.outcome != option_table::Outcome::run) return read;
    if (options.mcu && !ORVISTO_HAS_MCU)
        return option_table::refused(
            "--mcu needs the simulated microcontroller, which this build leaves out "
            "(ORVISTO_BOARD=OFF); without --mcu the virtual board runs");
    // make_board() looks at the board option first, so without this refusal --mcu would be dropped
    // without a word.
    if (options.mcu && options.board)
        return option_table::refused("--mcu and --board name two different boards");
    // Refused rather than ignored: only McuMountBoard is given mcu_board, so without --mcu the
    // setting would change nothing.
    if (line.mcu_only && !options.mcu)
        return option_table::refused(std::string(line.mcu_only)
                                     + " is for --mcu: the virtual board never resets");
    return read;
}
