// Startup, frame loop and shutdown of the tracker.
#pragma once

#include <string>

#include <SFML/Graphics/RenderWindow.hpp>

#include "fonction.h"
#include "frame_source.h"
#include "panel.h"

// What one finished iteration leaves behind.
struct IterationReport {
    int iteration;  // 1 for the first
    int posX, posY;
    int width, height;
    int tracking;
    const double* angle;
};

// Lets a caller such as the simulator watch the loop and act as a user would.
class LoopObserver {
public:
    virtual ~LoopObserver() = default;
    // After the window's events are drained; may queue presses as clicks or
    // close the window as a close request would.
    virtual void events_drained(int /*iteration*/, sf::RenderWindow& /*window*/,
                                PressQueue& /*presses*/) {}
    // After an iteration ran to its end; may close the window.
    virtual void iteration_done(const IterationReport& /*report*/, sf::RenderWindow& /*window*/) {}
};

struct TrackerDevices {
    CameraOpener open_camera;
    std::string motor_device = MOTOR_DEVICE;
    LoopObserver* observer = nullptr;
};

// Runs the tracker from the working directory, which holds "Stock SFML".
// Returns the exit status; a motor link failure exits the process itself.
// Once the loop runs, SIGINT and SIGTERM close the window as its close
// button does.
int run_tracker(const TrackerDevices& devices);
