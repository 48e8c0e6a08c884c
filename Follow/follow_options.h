// Command line of orvisto-follow.
#pragma once

#include <optional>
#include <string>

#include "Board/servo_motion.h"
#include "Common/option_table.h"
#include "Common/source.h"
#include "Follow/lost_policy.h"
#include "Follow/servo_model.h"
#include "Follow/smooth_limit.h"

struct FollowOptions {
    std::optional<Source> camera;  // none: the last node that captures video
    std::string board;             // empty: /dev/orvisto-board if it exists, else /dev/ttyACM0
    bool no_board = false;
    std::string band;  // empty: the tracker's yellow band
    bool calibrate = false;
    bool save_lens = false;
    bool whole_degrees = false;  // whole degrees to any board
    std::string calibration;     // empty: the default file
    double hold = 1;
    LostMode lost = LostMode::hold;
    bool window = true;
    std::string trace;
    std::string publish;  // empty: no socket
    double servo_speed = kDefaultServoSpeed;
    ServoKind servos = ServoKind::ideal;
    std::optional<SmoothCaps> smooth;
    bool lock = true;        // the camera's exposure and white balance held for the run
    bool band_adapt = true;  // the band follows the target's colour
};

// Fills options from argv; an error's message names the option that was
// wrong. Prints nothing: option_table::answer does.
option_table::Parse parse_options(int argc, char** argv, FollowOptions& options);

// The usage text, for --help and for mistakes.
std::string follow_usage(const char* program);
