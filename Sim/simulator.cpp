#include "Sim/simulator.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>

#include "Common/display_check.h"
#include "Code/app/frame_loop.h"
#include "Board/sim/mcu_settings.h"
#include "Sim/line_out.h"
#include "Sim/rig/mcu_mount_board.h"
#include "Sim/rig/mount.h"
#include "Sim/sim_options.h"
#include "Sim/rig/scene.h"
#include "Sim/sim_observer.h"
#include "Sim/rig/trace.h"
#include "Sim/rig/virtual_board.h"

namespace {

const char* const kTraceFile = "sim-trace.csv";
const char* const kPlotFile = "sim-trace.png";

// The run goes on, and writes its trace and plot, when the reader of its
// standard output is gone.
LineOut g_out(stdout);

void print_pair(ServoAngles a) { g_out.print("board: pan %d tilt %d\n", a.pan, a.tilt); }

void print_board_error(const std::string& message)
{
    std::fprintf(stderr, "board: %s\n", message.c_str());
}

std::unique_ptr<MountBoard> make_board(const SimOptions& options)
{
    if (options.board) return std::make_unique<BlindBoard>(*options.board);
    if (options.mcu)
        return std::make_unique<McuMountBoard>(firmware_beside_program(), options.mcu_board, print_pair);
    return std::make_unique<VirtualBoard>(print_pair, print_board_error);
}

// The source named on the command line, said to be missing in our words
// before the loop says it its own way.
CameraOpener recorded_camera(const char* program, const std::string& source)
{
    return [program, source, open = video_file(source)] {
        std::unique_ptr<FrameSource> camera = open();
        if (!camera)
            std::fprintf(stderr, "%s: cannot open the camera source %s\n", program, source.c_str());
        return camera;
    };
}

// The previous run's files must not pass for this run's. False when the
// CSV cannot be written.
bool start_trace(const char* program, Trace& trace)
{
    // Only a file: a folder of that name is no plot of ours.
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(kPlotFile, ignored)))
        std::filesystem::remove(kPlotFile, ignored);
    if (trace.start_csv(kTraceFile)) return true;
    std::fprintf(stderr, "%s: cannot write the trace %s: %s\n", program, kTraceFile,
                 std::strerror(errno));
    return false;
}

}  // namespace

int run_simulator(int argc, char** argv, FramePolicy policy)
{
    const char* const program = kSimName;
    SimOptions options;
    switch (parse_options(argc, argv, options)) {
    case Parsed::help:
        return 0;
    case Parsed::error:
        return 2;
    case Parsed::run:
        break;
    }
    // Before any startup work, so that a close request then ends the run as
    // any other does, plot and all; and a write to a pipe whose reader left
    // fails instead of killing the run.
    const CloseOnSignals signals;
    std::signal(SIGPIPE, SIG_IGN);
    if (!display_available()) return 1;

    SteadyClock clock;
    std::unique_ptr<MountBoard> board;
    try {
        board = make_board(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    // Its pulse widths go into the trace.
    const McuMountBoard* const mcu = options.mcu ? static_cast<McuMountBoard*>(board.get()) : nullptr;
    Mount mount(std::move(board), clock, options.mount);

    TrackerDevices devices;
    devices.motor_device = mount.device_path();
    if (options.camera) {
        devices.open_camera = recorded_camera(program, *options.camera);
    } else {
        devices.open_camera = [&]() -> std::unique_ptr<FrameSource> {
            std::unique_ptr<FrameSource> camera =
                mount.open_camera(SceneView(make_scene(), Target(options.target, kSceneSize)));
            if (policy == FramePolicy::as_queued) return camera;
            return newest_frame(std::move(camera));
        };
    }

    Trace trace;
    bool trace_started = false, csv_failed = false;
    // For the plot: the simulated camera's size until an iteration gives the real one.
    cv::Size frame_size = PanTiltCamera::kFrameSize;
    std::chrono::steady_clock::time_point start;
    // Started once the loop runs: a run whose startup fails (no assets in
    // the folder, no camera) leaves no trace files behind, and an earlier
    // run's stay as they were.
    const auto start_run_trace = [&] {
        trace_started = true;
        csv_failed = !start_trace(program, trace);
    };
    SimInput input(options.track, options.frames);
    SimObserver observer(start_run_trace, [&](const IterationReport& r) {
        // Time counts from the end of the first iteration. A row's time is
        // the moment its pose was taken, however late the row is written.
        if (r.iteration == 1) start = std::chrono::steady_clock::now();
        const Mount::Pose actual = mount.actual();
        const double t = std::chrono::duration<double>(actual.at - start).count();
        // A board we cannot see into got what the tracker sent.
        const ServoAngles commanded =
            options.board ? ServoAngles{static_cast<int>(r.angle[0]), static_cast<int>(r.angle[1])}
                          : mount.board().commanded();
        const double unknown = std::numeric_limits<double>::quiet_NaN();
        const double age = options.camera ? unknown : mount.last_frame_age_ms().value_or(unknown);
        const ServoPulses pulses = mcu ? mcu->pulses() : ServoPulses{unknown, unknown};
        // Nor can it see where that board's servos stand: the simulated
        // ones never move.
        const double pan_actual = options.board ? unknown : actual.pan;
        const double tilt_actual = options.board ? unknown : actual.tilt;
        if (!trace.add({r.iteration, t, r.posX, r.posY, commanded.pan, commanded.tilt, pan_actual,
                        tilt_actual, age, pulses.pan_us, pulses.tilt_us})
            && !csv_failed) {
            csv_failed = true;
            std::fprintf(stderr, "%s: cannot write the trace %s\n", program, kTraceFile);
        }
        frame_size = {r.width, r.height};
    });
    devices.extra_input = &input;
    devices.observer = &observer;

    const int status = run_tracker(devices, signals);
    if (trace_started && !trace.write_plot(kPlotFile, frame_size))
        std::fprintf(stderr, "%s: cannot write the plot %s\n", program, kPlotFile);
    return status;
}
