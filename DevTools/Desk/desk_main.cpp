// orvisto-desk: runs a command on a whole emulated desk: the laptop's two
// webcams, the second one on the pan-tilt mount that the board's servos
// turn, and the motor board on /dev/ttyACM0 and /dev/orvisto-board.
//
//   orvisto-desk [options] -- CMD [ARGS...]
//
// The desk runs the board and the servos itself, and the command under the
// webcam emulation (orvisto-webcam, beside this program) on the desk's
// variant of its library, whose scene hook shows the mount camera's scene,
// with the desk's own small preload for the port's names.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Common/option_table.h"
#include "Common/program_paths.h"
#include "Common/row_file.h"
#include "DevTools/Desk/desk_command.h"
#include "DevTools/Desk/desk_env.h"
#include "DevTools/Desk/desk_mount.h"
#include "DevTools/Desk/desk_scene_settings.h"
#include "DevTools/Desk/desk_state.h"
#include "DevTools/Webcam/camera_effects.h"
#include "DevTools/Webcam/webcam_env.h"

namespace {

const char kPortLibrary[] = "liborvisto-desk-port.so";
const char kWebcamLibrary[] = "liborvisto-desk-webcam.so";

struct Line {
    desk::MountSettings mount;
    desk::SceneSettings scene;
    webcam::CameraEffects camera;  // the emulation's effects on the cameras
    double latency_ms = 100;
    double duration_s = 0;   // 0: until the command ends
    bool at_signal = false;  // the events count from a SIGUSR1 to the desk
};

// A setter for an option without a value: the field it turns on.
template <class Field>
auto turn_on(Field field)
{
    return [=](Line& l, const char*, std::string&) { return field(l) = true; };
}

// --room: every effect of a real room that is not chosen per run, each at
// its default.
bool room(Line& l, const char*, std::string&)
{
    l.camera = webcam::CameraEffects::all();
    l.scene.blur = l.scene.distractor = l.scene.background = true;
    l.mount.servo.kind = desk::ServoKind::micro;
    return true;
}

// A setter for a number option, with the message for a wrong value.
template <class Field>
auto numeric(Field field, double low, double high, const char* message)
{
    // `field` returns a reference to the member, so one setter serves any double in Line. The
    // captures are copies because the table outlives the call to numeric(); `message` has to be a
    // string literal or live as long.
    return [=](Line& l, const char* v, std::string& m) {
        if (option_table::number_in(v, low, high, field(l))) return true;
        m = message;
        return false;
    };
}

const option_table::Table<Line> kOptions = {
    {"--latency", "MS", "from a capture to its frame's hand-over (default 100)",
     numeric([](Line& l) -> double& { return l.latency_ms; }, 0, 10'000,
             "--latency needs milliseconds from 0 to 10000")},
    {"--noise", nullptr, "sensor noise on the mount camera (orvisto-webcam --noise)",
     [](Line& l, const char*, std::string&) { return l.camera.noise = true; }},
    {"--exposure-model", nullptr,
     "the mount camera's exposure time, auto exposure and dynamic\n"
     "frame rate (orvisto-webcam --exposure-model)",
     [](Line& l, const char*, std::string&) { return l.camera.exposure_model = true; }},
    {"--awb-model", nullptr,
     "the mount camera's auto white balance (orvisto-webcam\n"
     "--awb-model)",
     [](Line& l, const char*, std::string&) { return l.camera.awb_model = true; }},
    {"--board", "mcu|virtual",
     "the board: the firmware on the simulated ATmega328P (mcu,\n"
     "the default), or the simulator's simpler virtual board",
     [](Line& l, const char* v, std::string& m) {
         if (std::strcmp(v, "mcu") != 0 && std::strcmp(v, "virtual") != 0) {
             m = "--board is mcu or virtual";
             return false;
         }
         l.mount.virtual_board = std::strcmp(v, "virtual") == 0;
         return true;
     }},
    {"--without-udev-rule", nullptr, "the port stays as the kernel makes it, HUPCL on",
     [](Line& l, const char*, std::string&) {
         l.mount.board.udev_rule.clear();
         return true;
     }},
    {"--servo", "ideal|micro",
     "the servos: ideal ones that turn at --servo-speed and stop\n"
     "exactly where told (the default), or hobby micro servos as\n"
     "they really move: 544-2400 us over 180 deg, a 5 us dead band\n"
     "(about 0.5 deg) about their position, rated 0.12 s/60 deg at\n"
     "no load (--servo-speed, default 500 deg/s) times --servo-load,\n"
     "a 3 Hz bandwidth, a step's overshoot of about 5 %, and\n"
     "0.1 deg of jitter while holding",
     [](Line& l, const char* v, std::string& m) {
         if (desk::parse_servo_kind(v, l.mount.servo.kind)) return true;
         m = "--servo is ideal or micro";
         return false;
     }},
    {"--servo-load", "F",
     "the micro servos' speed under the mount's load, a factor of\n"
     "their rated speed from 0.1 to 1 (default 0.7)",
     numeric([](Line& l) -> double& { return l.mount.servo.load; }, 0.1, 1,
             "--servo-load needs a factor from 0.1 to 1")},
    {"--servo-speed", "DEG_S",
     "how fast the servos turn (default 500); the micro servos'\n"
     "rated speed at no load",
     numeric([](Line& l) -> double& { return l.mount.servo.speed; }, 1, 100'000,
             "--servo-speed needs a positive number of degrees a second")},
    {"--invert-pan", nullptr, "the pan servo mounted the other way round",
     [](Line& l, const char*, std::string&) { return l.mount.wiring.invert_pan = true; }},
    {"--invert-tilt", nullptr, "the tilt servo mounted the other way round",
     [](Line& l, const char*, std::string&) { return l.mount.wiring.invert_tilt = true; }},
    {"--swap-servos", nullptr, "D9 to the tilt servo, D10 to the pan servo",
     [](Line& l, const char*, std::string&) { return l.mount.wiring.swap_servos = true; }},
    {"--fov", "DEG", "the mount camera's horizontal field of view (default 60)",
     numeric([](Line& l) -> double& { return l.scene.fov_deg; }, 10, 150,
             "--fov needs degrees from 10 to 150")},
    {"--target", "MOTION",
     "still, path, fast (as in orvisto-sim); step (a third of the\n"
     "frame to the right at 3 s), ramp (20 deg/s right for 2 s\n"
     "from 3 s, then stopped dead; ramp-stop names it too), sine\n"
     "(5 deg of pan at 0.5 Hz) or occlude (a third off centre,\n"
     "hidden from 3 s to 4 s), blink (as occlude, hidden for one\n"
     "frame at 3 s), approach (nearer, its radius doubling over\n"
     "3 s from 3 s), half (an edge hides up to half of it, from\n"
     "3 s to 4 s), parabola (right from rest at 20 deg/s^2 for\n"
     "1.5 s from 3 s, on at 30 deg/s for 0.5 s, then stopped,\n"
     "37.5 deg on); default still",
     [](Line& l, const char* v, std::string& m) {
         if (desk::parse_motion(v, l.scene.motion)) return true;
         m = "--target is still, path, fast, step, ramp, ramp-stop, sine, occlude, blink, "
             "approach, half or parabola";
         return false;
     }},
    {"--at", "S",
     "when step, ramp, occlude, blink, approach, half and parabola\n"
     "begin (default 3.0)",
     numeric([](Line& l) -> double& { return l.scene.at_s; }, 0, 1e6, "--at needs seconds")},
    {"--at-signal", nullptr,
     "--at and --light-at count from a SIGUSR1 to the desk rather\n"
     "than from the command's start: no event begins before it (a\n"
     "test's cue once the program is ready); the trace's events_s",
     turn_on([](Line& l) -> bool& { return l.at_signal; })},
    {"--distractor", nullptr,
     "a sticky note of the target's colour, a third of its area,\n"
     "7 deg left of the rest view's centre and 3 deg above",
     turn_on([](Line& l) -> bool& { return l.scene.distractor; })},
    {"--background", nullptr,
     "wood and skin hues near the target's (hue 10-18 above its\n"
     "line, 35-40 below) around where it moves",
     turn_on([](Line& l) -> bool& { return l.scene.background; })},
    {"--blur", nullptr,
     "motion blur: each picture the average over its exposure\n"
     "(1/60 s unless the camera says), the mount's turn and the\n"
     "target's own motion smeared",
     turn_on([](Line& l) -> bool& { return l.scene.blur; })},
    {"--light", "off|warm|window",
     "the room's light: off (a lamp switched off, one stop darker\n"
     "over 0.1 s), warm (5000 K to 3000 K over 2 s, the white\n"
     "balance kept) or window (a stop brighter from the scene's\n"
     "right edge to its left, from the start)",
     [](Line& l, const char* v, std::string& m) {
         if (std::strcmp(v, "none") != 0 && desk::parse_light(v, l.scene.light)) return true;
         m = "--light is off, warm or window";
         return false;
     }},
    {"--light-at", "S", "when off and warm begin (default 5.0)",
     numeric([](Line& l) -> double& { return l.scene.light_at_s; }, 0, 1e6,
             "--light-at needs seconds")},
    {"--room", nullptr,
     "a real room: --noise, --exposure-model, --awb-model, --blur,\n"
     "--distractor, --background and --servo micro (--servo-load\n"
     "0.7), each at its default; the light and the target stay\n"
     "chosen per run",
     room},
    {"--trace", "FILE",
     "a CSV row per capture of the mount's camera:\n"
     "time_s,target_pan,target_tilt,pan,tilt,err_x_px,err_y_px,\n"
     "seen,messages,distractor_x_px,distractor_y_px (the note's\n"
     "offset, empty out of view),target_radius_px,visible_share,\n"
     "exposure_s,events_s (when the events count from; empty\n"
     "until --at-signal's signal)",
     [](Line& l, const char* v, std::string&) {
         l.scene.trace = v;
         return true;
     }},
    {"--duration", "S",
     "end the command with SIGTERM after S seconds, every process\n"
     "of it (SIGKILL to those left 2 s later)",
     numeric([](Line& l) -> double& { return l.duration_s; }, 0.001, 1e7,
             "--duration needs seconds")},
    {"--help", nullptr, "this text", [](Line&, const char*, std::string&) { return true; }, true},
};

std::string usage(const char* program)
{
    return std::string("usage: ") + program
           + " [options] -- CMD [ARGS...]\n"
             "  Runs CMD on an emulated desk: the laptop layout's webcams (/dev/video0 a\n"
             "  built-in camera, /dev/video2 the pan-tilt mount's camera, which sees the\n"
             "  simulated scene where the servos stand), and the motor board on\n"
             "  /dev/ttyACM0 and /dev/orvisto-board. The desk exits with CMD's status.\n"
           + option_table::usage_lines(kOptions, 20);
}

// The line as read, and then refused when it names no command to run. A
// word where an option goes is the command without its "--".
option_table::Parse parse(int argc, char** argv, Line& line)
{
    const option_table::Parse read = option_table::parse(kOptions, argc, argv, line, 1, true);
    if (read.outcome == option_table::Outcome::error && read.usage && read.next < argc
        && argv[read.next][0] != '-')
        return option_table::refused(std::string("no -- before the command ") + argv[read.next]
                                     + ": orvisto-desk [options] -- CMD [ARGS...]");
    return option_table::with_command_after_double_dash(read, argc);
}

bool start_trace(const std::string& path)
{
    RowFile trace;
    return trace.open(path, RowFile::Opening::replace) && trace.write(desk::kTraceHeader);
}

}  // namespace

int main(int argc, char** argv)
{
    Line line;
    const option_table::Parse read = parse(argc, argv, line);
    if (read.outcome != option_table::Outcome::run)
        return option_table::answer(read, "orvisto-desk", usage(argv[0]));
    char** command = argv + read.next + 1;
    if (!desk::command_exists(command[0])) {
        std::fprintf(stderr, "orvisto-desk: no such command: %s\n", command[0]);
        return 1;
    }
    const std::string folder = folder_of_this_program();
    const std::string webcam = folder + "/orvisto-webcam",
                      port_library = folder + "/" + kPortLibrary,
                      webcam_library = folder + "/" + kWebcamLibrary;
    for (const std::string& needed : {webcam, port_library, webcam_library})
        if (access(needed.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "orvisto-desk: %s is missing\n", needed.c_str());
            return 1;
        }
    line.scene.trace = absolute_path(line.scene.trace);
    if (!line.scene.trace.empty() && !start_trace(line.scene.trace)) {
        std::fprintf(stderr, "orvisto-desk: cannot write the trace %s\n", line.scene.trace.c_str());
        return 1;
    }

    // Blocked before the board's threads start, so that they inherit the
    // mask and the signals come to supervise().
    sigset_t signals, before;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&signals, s);
    if (line.at_signal) sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    try {
        desk::StateFile state;
        desk::DeskMount mount(line.mount, state.pose());

        line.scene.to_environment();
        state.to_environment();
        setenv(kDeskPortVariable, mount.port().c_str(), 1);
        setenv(webcam::kPreloadVariable, webcam_library.c_str(), 1);
        const char* preload = std::getenv("LD_PRELOAD");
        setenv("LD_PRELOAD",
               (port_library + (preload && *preload ? std::string(":") + preload : "")).c_str(), 1);

        const std::string latency = std::to_string(line.latency_ms);
        std::vector<char*> args;
        const std::vector<std::string> effects = line.camera.launcher_options();
        for (const char* a : {webcam.c_str(), "--layout", "laptop", "--latency", latency.c_str()})
            args.push_back(const_cast<char*>(a));
        for (const std::string& e : effects) args.push_back(const_cast<char*>(e.c_str()));
        args.push_back(const_cast<char*>("--"));
        for (char** a = command; *a; ++a) args.push_back(*a);
        args.push_back(nullptr);

        state.pose().start_ns = desk::monotonic_ns();
        if (!line.at_signal) state.pose().events_ns = state.pose().start_ns.load();
        const pid_t group = desk::start_in_own_group(args.data(), before);
        if (group < 0) {
            std::perror("orvisto-desk: fork");
            return 1;
        }
        desk::Supervision how{
            command[0], line.duration_s, 2, [&mount] { return mount.failure(); }, {}};
        // The first signal starts the events; another changes nothing.
        if (line.at_signal)
            how.on_usr1 = [&state] {
                int64_t none = 0;
                state.pose().events_ns.compare_exchange_strong(none, desk::monotonic_ns());
            };
        // The board is torn down only once the whole group has ended.
        return desk::supervise(group, signals, how);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvisto-desk: %s\n", e.what());
        return 1;
    }
}
