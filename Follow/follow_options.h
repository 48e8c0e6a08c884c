// Command line of orvisto-follow.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "Follow/lost_policy.h"
#include "Sim/rig/servo.h"
#include "Tune/source.h"

struct FollowOptions {
    std::optional<Source> camera;  // none: the last node that captures video
    std::string board;             // empty: /dev/orvisto-board if it exists, else /dev/ttyACM0
    bool no_board = false;
    std::string band;              // empty: the tracker's yellow band
    bool calibrate = false;
    std::string calibration;       // empty: the default file
    double hold = 1;
    LostMode lost = LostMode::hold;
    bool window = true;
    std::string trace;
    double servo_speed = Servo::kDefaultSpeed;
    bool help = false;
};

// Fills options from argv. False with `error` naming the bad option.
bool parse_options(int argc, char** argv, FollowOptions& options, std::string& error);

void print_usage(std::FILE* to, const char* program);
