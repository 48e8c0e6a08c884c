// Command line of orvisto-sim.
#pragma once

#include <optional>
#include <string>

#include "Board/sim/mcu_settings.h"
#include "Common/option_table.h"
#include "Rig/mount.h"
#include "Rig/target.h"

struct SimOptions {
    std::optional<std::string> camera;  // video file or image sequence instead of the rig
    std::optional<std::string> board;   // motor device instead of the virtual board
    bool mcu = false;                   // the board's firmware on a simulated microcontroller
    McuBoardSettings mcu_board;         // its bootloader's wait, its udev rule
    std::optional<long> frames;         // close the window at this iteration
    Target::Motion target = Target::Motion::path;
    bool track = false;                      // switch tracking on in the first iteration
    Mount::Settings mount = webcam_mount();  // camera queue, servo speed, camera latency

    // The rig's mount with a USB webcam's delay.
    static Mount::Settings webcam_mount()
    {
        Mount::Settings s;
        s.camera_latency_ms = 100;
        return s;
    }
};

// What its messages on standard error start with, as the other programs'
// start with theirs; the usage line names the program as it was started.
inline constexpr const char* kSimName = "orvisto-sim";

// Fills options from argv; an error's message names the option that was
// wrong. Prints nothing: option_table::answer does.
option_table::Parse parse_options(int argc, char** argv, SimOptions& options);

// The usage, naming the program as `program`.
std::string sim_usage(const char* program);
