// orvisto-sim: the tracker's own loop, panel and tracking step on a
// simulated pan-tilt camera and motor board, or on a recorded video.
#include <chrono>
#include <cstdio>
#include <memory>

#include "display_check.h"
#include "frame_loop.h"
#include "options.h"
#include "rig_camera.h"
#include "scene.h"
#include "sim_observer.h"
#include "trace.h"
#include "virtual_board.h"

namespace {

using Clock = std::chrono::steady_clock;

void print_pair(ServoAngles a)
{
    std::printf("board: pan %d tilt %d\n", a.pan, a.tilt);
    std::fflush(stdout);
}

void print_board_error(const std::string& message)
{
    std::fprintf(stderr, "board: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    if (!parse_options(argc, argv, options)) return 2;
    if (!display_available()) return 1;

    // The simulated board, unless the angles go to a real device.
    std::unique_ptr<VirtualBoard> board;
    if (!options.board) board = std::make_unique<VirtualBoard>(print_pair, print_board_error);
    const auto board_angles = [&board](const double* commanded) {
        if (board) return board->angles();
        return ServoAngles{static_cast<int>(commanded[0]), static_cast<int>(commanded[1])};
    };

    TrackerDevices devices;
    devices.motor_device = board ? board->path() : *options.board;
    if (options.camera) {
        devices.open_camera = video_file(*options.camera);
    } else {
        devices.open_camera = [&] {
            // Without the simulated board the mount stays at rest.
            RigCamera::AngleSource angles = [&board] { return board ? board->angles() : ServoAngles{}; };
            return std::make_unique<RigCamera>(make_scene(), Target(options.target, kSceneSize),
                                               angles);
        };
    }

    Trace trace;
    cv::Size frame_size(640, 480);
    Clock::time_point start;
    SimObserver observer(options.track, options.frames, [&](const IterationReport& r) {
        // Time counts from the end of the first iteration.
        if (r.iteration == 1) start = Clock::now();
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        const ServoAngles a = board_angles(r.angle);
        trace.add({r.iteration, t, r.posX, r.posY, a.pan, a.tilt});
        frame_size = {r.width, r.height};
    });
    devices.observer = &observer;

    const int status = run_tracker(devices);
    trace.write_csv("sim-trace.csv");
    trace.write_plot("sim-trace.png", frame_size);
    return status;
}
