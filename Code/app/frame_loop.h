// Startup, frame loop and shutdown of the tracker.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Board/host/board_path.h"
#include "Board/servos.h"
#include "Code/app/control_panel.h"
#include "Code/app/loop_input.h"
#include "Code/app/loop_window.h"
#include "Code/app/pacer.h"
#include "Code/frame_file/frame_file.h"
#include "Code/motor/motor_link.h"
#include "Common/frame_source.h"

// What one finished iteration leaves behind.
struct IterationReport {
    int iteration;  // 1 for the first
    int posX, posY;
    int width, height;
    int tracking;
    const double* angle;
};

// Watches the loop; changes nothing in it.
class LoopObserver {
public:
    virtual ~LoopObserver() = default;
    // Once the loop is about to run its first iteration.
    virtual void loop_starting() {}
    // After an iteration ran to its end.
    virtual void iteration_done(const IterationReport& /*report*/) {}
};

// What the panel's actions and the tracking step change.
struct LoopState {
    int tracking = 0;
    double angle[2] = {START_PAN, START_TILT};
};

// The loop's collaborators.
struct LoopParts {
    FrameSource& capture;
    FrameFile& fichier;
    LoopWindow& window;
    ControlPanel& panel;
    InputSource& input;
    MotorLink& motor;
    Pacer& pacer;
    LoopObserver& observer;
};

// The frame loop on frames `width` x `height`. Each iteration, in order:
// take the user's input, grab a frame, locate the target and mark it, show
// the frame through the frame file, the panel step, the panel drawn as it
// lays it out, its action, display, and the tracking step while tracking
// is on. It ends after the iteration that follows a close request, or at
// once when a frame does not come or the frame file cannot be read back.
void run_frame_loop(const LoopParts& parts, int width, int height, LoopState& state);

struct TrackerDevices {
    CameraOpener open_camera;
    std::string motor_device = kDefaultBoardPath;
    // The link to the board; empty for the device link to motor_device.
    std::function<std::unique_ptr<MotorLink>()> open_motor;
    // Input beside the window's and the signals', such as a script's, made
    // for a camera view `width` pixels wide once the first frame gives it.
    std::function<std::unique_ptr<InputSource>(int width)> extra_input;
    LoopObserver* observer = nullptr;
};

// Runs the tracker from the working directory, which holds "Stock SFML",
// holding its loop with `pacer` (the programs' sleeps for real).
// Returns the exit status; a motor link failure exits the process itself.
// SIGINT, SIGTERM and SIGHUP close the window as its close button does,
// those that come during the startup too: the loop then runs the iteration
// that takes the request and one more.
int run_tracker(const TrackerDevices& devices, Pacer& pacer);
// The same, with the close signals that the caller installed before a
// startup of its own.
int run_tracker(const TrackerDevices& devices, const CloseOnSignals& signals, Pacer& pacer);
