#include "Follow/follow_run.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "Board/host/board_path.h"
#include "Board/host/board_port.h"
#include "Code/vision/band_file.h"
#include "Common/calibration_file.h"
#include "Common/camera_lock.h"
#include "Common/close_signals.h"
#include "Common/display_check.h"
#include "Follow/board_report.h"
#include "Follow/calibrate_run.h"
#include "Follow/camera_choice.h"
#include "Follow/follow_loop.h"
#include "Follow/lens_save.h"
#include "Follow/port_link.h"
#include "Follow/publish_socket.h"
#include "Follow/run_lock.h"
#include "Follow/status_print.h"
#include "Follow/status_window.h"
#include "Follow/stream_publisher.h"
#include "Follow/trace_file.h"
#include "Follow/trace_sink.h"

namespace {

void say(const std::string& line) { std::fprintf(stderr, "orvisto-follow: %s\n", line.c_str()); }

// What the run's files say, read before anything is opened.
struct RunFiles {
    Band band = kBuiltInBand;
    std::string calibration_path;
    std::optional<Wiring> wiring;  // the calibration's; none: the desk's default
};

bool read_band(const FollowOptions& o, Band& band)
{
    if (o.band.empty()) return true;
    std::string error;
    const std::optional<Band> b = read_band_file(o.band, error);
    if (!b) {
        say("bad band file " + o.band + ": " + error);
        return false;
    }
    band = *b;
    return true;
}

// The wiring to follow with, or for --calibrate the place to write it,
// known before a servo turns.
bool read_calibration_place(const FollowOptions& o, RunFiles& files)
{
    files.calibration_path = o.calibration.empty() ? default_calibration_path() : o.calibration;
    if ((o.calibrate || o.save_lens) && files.calibration_path.empty()) {
        say(std::string(kNoCalibrationPlace) + "; --calibration FILE names one");
        return false;
    }
    if (o.calibrate) return true;
    // A file named to take the lens learned need not be there yet.
    const CalibrationLookup found =
        look_up_calibration(files.calibration_path, !o.calibration.empty() && !o.save_lens);
    if (found.there && !found.wiring) {
        say("bad calibration file " + files.calibration_path + ": " + found.error);
        return false;
    }
    files.wiring = found.wiring;
    return true;
}

std::optional<RunFiles> read_files(const FollowOptions& o)
{
    RunFiles files;
    if (!read_band(o, files.band) || !read_calibration_place(o, files)) return std::nullopt;
    return files;
}

// The camera, its name for the run's lines and its device (none for a
// recording); none, having said why.
std::unique_ptr<FrameSource> open_camera(const FollowOptions& o, std::string& named,
                                         std::string& device)
{
    const std::optional<Source> camera = chosen_camera(o);
    if (!camera) {
        say("no camera that captures video");
        return nullptr;
    }
    // The loop never pauses: each frame as the camera hands it over, at the
    // camera's own rate whatever its latency.
    std::unique_ptr<FrameSource> source = opener(*camera, CameraReads::streaming)();
    // Named now: an unplugged camera's node, and with it its card, is gone.
    named = camera_line(*camera);
    device = camera_device_of(*camera);
    if (!source) say("cannot open " + unopened_camera(*camera));
    return source;
}

// Opens the port and asks the board who it is, and so the angles' step it
// takes; the exit status when the run ends there.
std::optional<int> set_up_board(BoardPort& port, const std::string& path,
                                const CloseOnSignals& signals, AngleStep& step)
{
    std::string error;
    if (!port.open(path, error)) {
        say("cannot open the board's port " + path + ": " + error);
        return 1;
    }
    port.stop_waiting_when([&] { return signals.requested(); });
    PortLink link(port);
    return shake_hands(link, path, step);
}

FollowSettings settings_of(const FollowOptions& o, AngleStep step)
{
    FollowSettings s;
    s.board_step = o.whole_degrees ? AngleStep::whole : step;
    s.servo_speed = o.servo_speed;
    s.servos = o.servos;
    s.lost = o.lost;
    s.hold = o.hold;
    s.smooth = o.smooth;
    // A calibration tells the lens, unless its scale is to be learned again.
    s.lens = o.save_lens ? Lens::assumed : Lens::told;
    return s;
}

// Where the board's line and the camera's frames come from, for the loop.
struct Devices {
    FrameSource& source;
    BoardLink* board;  // none: --no-board
    AngleStep step;    // what it takes
    std::string camera_name, board_name;
};

// The loop over the devices, the trace and the window or the terminal's
// status line.
int follow(const FollowOptions& o, const RunFiles& files, const Devices& d,
           const CloseOnSignals& signals)
{
    TraceFile trace;
    if (!o.trace.empty() && !trace.open(o.trace)) return 1;
    TraceSink trace_sink(trace);
    PublishSocket socket;
    std::string refused;
    if (!o.publish.empty() && !socket.open(o.publish, refused)) {
        say("cannot publish on " + o.publish + ": " + refused);
        return 1;
    }
    std::optional<StreamPublisher> stream;
    std::optional<StatusWindow> window;
    StatusPrint print;
    std::vector<FrameSink*> sinks;
    if (!o.trace.empty()) sinks.push_back(&trace_sink);
    if (!o.publish.empty()) sinks.push_back(&stream.emplace(socket));
    sinks.push_back(o.window ? static_cast<FrameSink*>(&window.emplace()) : &print);
    LoopParts parts{d.source, d.board, {}, sinks, d.camera_name, d.board_name, {}};
    if (stream) parts.commands = &*stream;
    parts.close = [&] { return signals.requested(); };
    if (window) parts.pick = [&] { return window->clicked(); };
    const AdaptiveBand band(files.band, o.band_adapt);
    FollowLoop loop(settings_of(o, d.step), files.wiring, band, std::move(parts));
    const int status = loop.run();
    if (!o.save_lens) return status;
    const int saved = save_learned_lens(loop.learned_lens(), files.calibration_path);
    return status != 0 ? status : saved;
}

}  // namespace

int run_follow(const FollowOptions& o)
{
    // Each line out as it happens, in order with stderr's when both go to
    // one file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Before anything that can wait (the camera's open, the board's
    // answer): a close request there ends the run as anywhere else.
    const CloseOnSignals signals;
    const std::optional<RunFiles> files = read_files(o);
    if (!files) return 1;
    if (o.window && !display_available()) return 1;

    std::string camera_named, device;
    const std::unique_ptr<FrameSource> source = open_camera(o, camera_named, device);
    if (!source) return 1;
    if (signals.requested()) return 0;
    std::printf("camera: %s\n", camera_named.c_str());
    // Held until the run returns, however it ends; handed back then.
    const std::unique_ptr<CameraLock> lock =
        o.lock ? lock_for_run(*source, device, [&] { return signals.requested(); }) : nullptr;
    if (signals.requested()) return 0;

    BoardPort port;
    PortLink link(port);
    const std::string board = o.board.empty() ? default_board_path() : o.board;
    AngleStep step = AngleStep::whole;
    if (!o.no_board)
        if (const std::optional<int> end = set_up_board(port, board, signals, step)) return *end;
    if (o.calibrate)
        return learn_wiring(*source, port, files->band, files->calibration_path, signals);
    const Devices devices{*source, o.no_board ? nullptr : &link, step, camera_named, board};
    return follow(o, *files, devices, signals);
}
