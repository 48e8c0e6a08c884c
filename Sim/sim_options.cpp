#include "sim_options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

// Deeper than any camera driver's queue is of no use.
const long kMaxCameraQueue = 64;

void usage(std::ostream& out, const char* program)
{
    out << "usage: " << program
        << " [--camera SOURCE] [--board PATH | --mcu] [--frames N] [--target still|path|fast]\n"
           "       [--track] [--camera-queue N] [--servo-speed DEG_PER_S]\n"
           "       [--boot-wait MS] [--without-udev-rule]\n"
           "  --camera SOURCE        frames from a video file or image sequence\n"
           "                         (\"f/%04d.png\") instead of the simulated pan-tilt camera\n"
           "  --board PATH           send the angles to that device, such as a real motor\n"
           "                         board, instead of the simulated one: the real servos\n"
           "                         move, the simulated camera stays where it is\n"
           "  --mcu                  the simulated motor board is the board's own firmware\n"
           "                         (board/orvisto-board.elf beside this program) on a\n"
           "                         simulated ATmega328P. As an Uno does, it resets when\n"
           "                         DTR rises on its port, and its bootloader then takes\n"
           "                         the bytes of the next second; when it starts, its port\n"
           "                         gets what the udev rule board/99-orvisto-board.rules\n"
           "                         runs. Without --mcu the virtual board keeps its\n"
           "                         simpler model: it never resets\n"
           "  --boot-wait MS         with --mcu: the bootloader's wait after a reset, 0 to\n"
           "                         60000 ms (default: 1000)\n"
           "  --without-udev-rule    with --mcu: the port stays as the kernel makes it,\n"
           "                         HUPCL on, as on a machine without the rule: every\n"
           "                         message then resets the board\n"
           "  --frames N             close the window at frame N, as its close button\n"
           "                         would: the run ends one frame later\n"
           "  --target MOTION        the yellow target stands still, follows a path the\n"
           "                         tracker keeps up with, or a fast one that outruns it\n"
           "                         (default: path)\n"
           "  --track                start with tracking switched on\n"
           "  --camera-queue N       buffers of the simulated camera's driver queue,\n"
           "                         1 to 64 (default: 4)\n"
           "  --servo-speed DEG_PER_S  how fast the simulated servos turn\n"
           "                         (default: 500, a micro servo's 0.12 s per 60 degrees)\n"
           "  --help                 this text\n";
}

bool parse_count(const std::string& text, long max, long& count)
{
    char* end = nullptr;
    errno = 0;
    count = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && count > 0 && count <= max;
}

bool parse_speed(const std::string& text, double& speed)
{
    char* end = nullptr;
    errno = 0;
    speed = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(speed) && speed > 0;
}

}  // namespace

Parsed parse_options(int argc, char** argv, SimOptions& options)
{
    const char* mcu_only = nullptr;  // the last option that needs --mcu
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help") {
            usage(std::cout, argv[0]);
            return Parsed::help;
        } else if (arg == "--track") {
            options.track = true;
        } else if (arg == "--camera" && has_value) {
            options.camera = argv[++i];
        } else if (arg == "--board" && has_value) {
            options.board = argv[++i];
        } else if (arg == "--mcu") {
            options.mcu = true;
        } else if (arg == "--boot-wait" && has_value) {
            if (!parse_boot_wait_ms(argv[++i], options.mcu_board.boot_wait_ms)) {
                std::cerr << kSimName << ": --boot-wait needs a whole number of milliseconds from 0 to "
                          << kMaxBootWaitMs << "\n";
                return Parsed::error;
            }
            mcu_only = "--boot-wait";
        } else if (arg == "--without-udev-rule") {
            options.mcu_board.udev_rule.clear();
            mcu_only = "--without-udev-rule";
        } else if (arg == "--frames" && has_value) {
            long count = 0;
            if (!parse_count(argv[++i], LONG_MAX, count)) {
                std::cerr << kSimName << ": --frames needs a positive whole number up to "
                          << LONG_MAX << "\n";
                return Parsed::error;
            }
            options.frames = count;
        } else if (arg == "--camera-queue" && has_value) {
            long count = 0;
            if (!parse_count(argv[++i], kMaxCameraQueue, count)) {
                std::cerr << kSimName << ": --camera-queue needs a whole number from 1 to "
                          << kMaxCameraQueue << "\n";
                return Parsed::error;
            }
            options.mount.camera_queue = static_cast<int>(count);
        } else if (arg == "--servo-speed" && has_value) {
            if (!parse_speed(argv[++i], options.mount.servo_speed)) {
                std::cerr << kSimName << ": --servo-speed needs a positive number of degrees a second\n";
                return Parsed::error;
            }
        } else if (arg == "--target" && has_value) {
            if (!parse_motion(argv[++i], options.target)) {
                std::cerr << kSimName << ": --target is still, path or fast\n";
                return Parsed::error;
            }
        } else {
            usage(std::cerr, argv[0]);
            return Parsed::error;
        }
    }
    if (options.mcu && !ORVISTO_HAS_MCU) {
        std::cerr << kSimName << ": --mcu needs the simulated microcontroller, which this build "
                     "leaves out (ORVISTO_BOARD=OFF); without --mcu the virtual board runs\n";
        return Parsed::error;
    }
    if (options.mcu && options.board) {
        std::cerr << kSimName << ": --mcu and --board name two different boards\n";
        return Parsed::error;
    }
    if (mcu_only && !options.mcu) {
        std::cerr << kSimName << ": " << mcu_only << " is for --mcu: the virtual board never resets\n";
        return Parsed::error;
    }
    return Parsed::run;
}
