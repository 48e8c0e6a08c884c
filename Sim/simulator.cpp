#include "Sim/simulator.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "Board/sim/mcu_settings.h"
#include "Code/app/frame_loop.h"
#include "Common/display_check.h"
#include "Rig/mcu_mount_board.h"
#include "Rig/mount.h"
#include "Rig/scene.h"
#include "Rig/virtual_board.h"
#include "Sim/line_out.h"
#include "Sim/settled_motor_link.h"
#include "Sim/sim_input.h"
#include "Sim/sim_options.h"
#include "Sim/trace_observer.h"

namespace {

// The run goes on, and writes its trace and plot, when the reader of its
// standard output is gone.
LineOut g_out(stdout);

void print_pair(ServoAngles a) { g_out.print("board: pan %g tilt %g\n", a.pan, a.tilt); }

void print_board_error(const std::string& message)
{
    std::fprintf(stderr, "board: %s\n", message.c_str());
}

std::unique_ptr<MountBoard> make_board(const SimOptions& options, SimClock& clock)
{
    if (options.board) return std::make_unique<BlindBoard>(*options.board);
    if (options.mcu)
        return std::make_unique<McuMountBoard>(firmware_beside_program(), options.mcu_board,
                                               print_pair, clock);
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

}  // namespace

int run_simulator(int argc, char** argv, FramePolicy policy)
{
    SteadyClock clock;
    SleepingPacer pacer;
    return run_simulator(argc, argv, policy, {clock, pacer});
}

int run_simulator(int argc, char** argv, FramePolicy policy, const SimTime& time)
{
    const char* const program = kSimName;
    SimOptions options;
    const option_table::Parse line = parse_options(argc, argv, options);
    if (line.outcome != option_table::Outcome::run)
        return option_table::answer(line, program, sim_usage(argv[0]));
    // Before any startup work, so that a close request then ends the run as
    // any other does, plot and all; and a write to a pipe whose reader left
    // fails instead of killing the run.
    const CloseOnSignals signals;
    std::signal(SIGPIPE, SIG_IGN);
    if (!display_available()) return 1;

    std::unique_ptr<MountBoard> board;
    try {
        board = make_board(options, time.clock);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    const bool virtual_board = !options.board && !options.mcu;
    Mount mount(std::move(board), time.clock, options.mount);

    TrackerDevices devices;
    devices.motor_device = mount.device_path();
    if (time.settled_messages && virtual_board) {
        devices.open_motor = [&mount] {
            return std::make_unique<SettledMotorLink>(mount.device_path(), mount);
        };
    }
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

    devices.extra_input = [&options](int width) {
        return std::make_unique<SimInput>(options.track, options.frames, width);
    };
    TraceObserver trace(program, mount, {!options.board, !options.camera});
    devices.observer = &trace;

    const int status = run_tracker(devices, signals, time.pacer);
    trace.finish();
    return status;
}
