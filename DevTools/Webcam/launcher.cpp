// orvisto-webcam: runs a command on an emulated machine's webcams.
//
//   orvisto-webcam [--layout desktop|laptop|legacy] [--picture SOURCE] [--log FILE]
//   [--unplug-after N] [--latency MS] [--noise] [--exposure-model] [--awb-model]
//   -- COMMAND [ARGS...]
//
// The command, and every process it starts, finds /dev/video nodes that
// behave as uvcvideo's do: the preload library next to this program answers
// for them. The launcher checks its arguments, sets the environment the
// library reads and becomes the command, so that signals and the exit
// status are the command's own. A tool around the launcher may name a
// variant of the library instead (orvisto-desk's, with its scene hook).
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Common/option_table.h"
#include "Common/program_paths.h"
#include "DevTools/Webcam/camera_effects.h"
#include "DevTools/Webcam/layout.h"
#include "DevTools/Webcam/picture.h"
#include "DevTools/Webcam/shared_state.h"
#include "DevTools/Webcam/webcam_env.h"

namespace {

const char kLibrary[] = "liborvisto-webcam.so";

// The machine, what its cameras show and where their log goes.
struct Line {
    std::string layout = "laptop", picture, log, unplug_after;
    double latency_ms = 0;
    webcam::CameraEffects effects;
};

bool whole_number(const std::string& text)
{
    return !text.empty() && text.size() < 10
           && text.find_first_not_of("0123456789") == std::string::npos && std::stoul(text) > 0;
}

// The name is checked once the line is read: --help after a wrong one
// still shows the usage.
const option_table::Table<Line> kOptions = {
    {"--layout", "NAME",
     "the machine: desktop (one USB webcam), laptop (built-in\n"
     "camera and a USB webcam, the default) or legacy (both,\n"
     "before Linux 4.16: no metadata nodes)",
     [](Line& l, const char* v, std::string&) {
         l.layout = v;
         return true;
     }},
    {"--picture", "SOURCE",
     "what every camera shows: an image, an image sequence\n"
     "(\"f/%04d.png\") or a video file; by default each camera\n"
     "looks at the simulated scene",
     [](Line& l, const char* v, std::string&) {
         l.picture = v;
         return true;
     }},
    {"--log", "FILE", "one line per open, stream start, control set and\nunplug, appended to FILE",
     [](Line& l, const char* v, std::string&) {
         l.log = v;
         return true;
     }},
    {"--unplug-after", "N",
     "the USB webcam (the machine's last camera) is pulled\n"
     "out once it has delivered N frames to a program: its\n"
     "nodes leave /dev, and its open files fail with ENODEV\n"
     "and poll POLLERR | POLLHUP, as uvcvideo's do",
     [](Line& l, const char* v, std::string&) {
         l.unplug_after = v;
         return true;
     }},
    {"--latency", "MS",
     "each frame is handed over MS milliseconds after its\n"
     "capture, and stamped with its capture's time, as the\n"
     "sensor, the USB transfer and the driver delay it\n"
     "(default 0: at once)",
     [](Line& l, const char* v, std::string& m) {
         if (option_table::number_in(v, 0, 10'000, l.latency_ms)) return true;
         m = "--latency needs milliseconds from 0 to 10000";
         return false;
     }},
    {"--noise", nullptr,
     "sensor noise on every camera: shot noise that grows with\n"
     "the light and read noise, a fresh draw each frame, about\n"
     "35 dB on mid-grey; more at a short exposure or a high gain",
     [](Line& l, const char*, std::string&) { return l.effects.noise = true; }},
    {"--exposure-model", nullptr,
     "each frame integrates light for its exposure time (1/60 s\n"
     "shows the picture as it is); auto exposure brings the\n"
     "picture to mid-grey in about half a second, up to 1/7.5 s\n"
     "and then analogue gain, the frame rate dropping to 15 and\n"
     "7.5 while exposure_dynamic_framerate is on",
     [](Line& l, const char*, std::string&) { return l.effects.exposure_model = true; }},
    {"--awb-model", nullptr,
     "auto white balance: the channels' gains drift toward a grey\n"
     "world in about a second while white_balance_automatic is\n"
     "on, and hold while it is off",
     [](Line& l, const char*, std::string&) { return l.effects.awb_model = true; }},
    {"--help", nullptr, "this text", [](Line&, const char*, std::string&) { return true; }, true},
};

std::string usage(const char* program)
{
    return std::string("usage: ") + program
           + " [--layout desktop|laptop|legacy] [--picture SOURCE] [--log FILE]"
             " [--unplug-after N] [--latency MS] [--noise] [--exposure-model]"
             " [--awb-model] -- COMMAND [ARGS...]\n"
           + option_table::usage_lines(kOptions, 16)
           + "\n"
             "The nodes answer as uvcvideo's do, and V4L2's tools (v4l2-ctl,\n"
             "v4l2-compliance, ffmpeg) run on them as they are. Where a library\n"
             "preloaded into the command cannot do what the kernel does:\n"
             "  - a node's POLLERR and POLLPRI (a control event waits) come from the\n"
             "    emulation's poll, select and epoll, not from its descriptor; a\n"
             "    control set by another process is seen within 50 ms, not at once;\n"
             "  - there is no media controller node (/dev/mediaN);\n"
             "  - the metadata node sends its headers while it streams, whether or\n"
             "    not the video node does;\n"
             "  - calls made without the C library (syscall()) reach the kernel.\n";
}

// The line as read, and then refused when it names no machine we know or
// no command to run.
option_table::Parse parse(int argc, char** argv, Line& line)
{
    const option_table::Parse read = option_table::parse(kOptions, argc, argv, line, 1, true);
    if (read.outcome != option_table::Outcome::run) return read;
    if (!webcam::layout_named(line.layout))
        return option_table::wrong_line("--layout is desktop, laptop or legacy, not "
                                        + line.layout);
    if (!line.unplug_after.empty() && !whole_number(line.unplug_after))
        return option_table::wrong_line("--unplug-after takes a number of frames, not "
                                        + line.unplug_after);
    return option_table::with_command_after_double_dash(read, argc);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitized build's library needs the sanitizer's runtime loaded first,
// in programs that are not sanitized too.
std::string sanitizer_runtime()
{
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/libasan.so")) {
                *static_cast<std::string*>(out) = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}
#endif

std::string preload_list(const std::string& library)
{
    std::string list = library;
#if defined(__SANITIZE_ADDRESS__)
    const std::string runtime = sanitizer_runtime();
    if (!runtime.empty()) list = runtime + ":" + list;
#endif
    if (const char* existing = std::getenv("LD_PRELOAD"); existing && *existing)
        list += std::string(":") + existing;
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* program = argv[0];
    Line line;
    const option_table::Parse read = parse(argc, argv, line);
    if (read.outcome != option_table::Outcome::run)
        return option_table::answer(read, "orvisto-webcam", usage(program));
    const int i = read.next;
    const std::string& layout = line.layout;
    std::string picture = line.picture, log = line.log;
    char** command = argv + i + 1;

    // The command may change its working directory: every path is made whole.
    picture = absolute_path(picture);
    // A FIFO or a device would block the library's read for ever: only a
    // regular file, or an image sequence's pattern, is read.
    struct stat st {};
    const bool pattern = picture.find('%') != std::string::npos;
    if (!picture.empty() && !pattern && (stat(picture.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        std::fprintf(stderr, "%s: cannot read the picture %s: not a regular file\n", program,
                     picture.c_str());
        return 2;
    }
    if (!picture.empty() && !webcam::picture_scene(picture)) {
        std::fprintf(stderr, "%s: cannot read the picture %s\n", program, picture.c_str());
        return 2;
    }
    log = absolute_path(log);
    // The lines are appended: an earlier run's stay.
    if (!log.empty() && !std::ofstream(log, std::ios::app)) {
        std::fprintf(stderr, "%s: cannot write the log %s\n", program, log.c_str());
        return 2;
    }
    const char* variant = std::getenv(webcam::kPreloadVariable);
    const std::string library =
        variant && *variant ? std::string(variant) : folder_of_this_program() + "/" + kLibrary;
    if (access(library.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "%s: %s is missing\n", program, library.c_str());
        return 2;
    }
    // The cameras' settings for the whole run, in a file every process
    // inherits: on a number above those that a shell or a launcher in
    // between takes for its own redirections.
    const int made = memfd_create(webcam::kStateFileName, 0);
    const int state = made < 0 ? -1 : fcntl(made, F_DUPFD, webcam::kStateFdFloor);
    if (state < 0) {
        std::perror("memfd_create");
        return 2;
    }
    close(made);

    setenv(webcam::kLayoutVariable, layout.c_str(), 1);
    setenv(webcam::kPictureVariable, picture.c_str(), 1);
    setenv(webcam::kLogVariable, log.c_str(), 1);
    setenv(webcam::kStateFdVariable, std::to_string(state).c_str(), 1);
    setenv(webcam::kUnplugAfterVariable, line.unplug_after.c_str(), 1);
    setenv(webcam::kLatencyVariable, std::to_string(line.latency_ms).c_str(), 1);
    line.effects.to_environment();
    setenv("LD_PRELOAD", preload_list(library).c_str(), 1);
    execvp(command[0], command);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", program, command[0], std::strerror(errno));
    return 127;
}
