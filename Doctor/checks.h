// The doctor's checks, in the order it runs them. Each adds its lines.
#pragma once

#include <string>

#include "Doctor/findings.h"

void check_display(Findings& findings);
// "Stock SFML" and its assets in the working directory.
void check_run_folder(Findings& findings);
// The video nodes, which of them is the tracker's camera 1, and a frame from it.
void check_cameras(Findings& findings);

// What the board check learnt that the udev check weighs.
struct BoardPortState {
    bool exists = false;
    bool hupcl = false;  // the port drops DTR at each close
};
BoardPortState check_board(Findings& findings, const std::string& port);
void check_udev_rule(Findings& findings, const BoardPortState& board);
// The board's rule in a folder that udev reads, under `root` ("" for the
// machine's own): its path without the root, or empty.
std::string find_udev_rule(const std::string& root);
