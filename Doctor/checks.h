// The doctor's checks. Each adds its findings; check_table.h runs them in
// order, those of the tracker or those of orvisto-follow.
#pragma once

#include <string>

#include "Doctor/findings.h"

// An X display that opens, with the advice of the program that needs it.
void check_tracker_display(Findings& findings);
void check_follower_display(Findings& findings);
// "Stock SFML" and its assets in the working directory.
void check_run_folder(Findings& findings);
// The video nodes, which of them is the tracker's camera 1, and a frame from it.
void check_cameras(Findings& findings);
// The video nodes, the follower's default camera (the last that captures
// video), and a frame from it.
void check_follower_camera(Findings& findings);

// What the board check learnt that the udev check weighs.
struct BoardPortState {
    bool exists = false;
    bool hupcl = false;  // the port drops DTR at each close (never set for the follower)
};
// The tracker opens the port for every message, at its settings; the
// follower opens it once, sets it to 9600 baud itself and holds it, so that
// neither its speed nor HUPCL matters to it.
BoardPortState check_tracker_board(Findings& findings, const std::string& port);
BoardPortState check_follower_board(Findings& findings, const std::string& port);
void check_udev_rule(Findings& findings, const BoardPortState& board);
// The board's rule in a folder that udev reads, under `root` ("" for the
// machine's own): its path without the root, or empty.
std::string find_udev_rule(const std::string& root);

// Whether orvisto-follow --publish can make its socket at `path`.
void check_publish_socket(Findings& findings, const std::string& path);

// The follower's calibration file at its default path, read by the
// follower's own reader.
void check_calibration(Findings& findings);
