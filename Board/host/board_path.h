// The board's port by its names: where the tracker writes, and the link the
// udev rule gives every supported board.
#pragma once

#include <string>

// The tracker's port. A board with a USB chip of its own appears there, and
// the udev rule links any other supported board to it.
inline constexpr char kDefaultBoardPath[] = "/dev/ttyACM0";
// The udev rule's link to the board, whatever its port.
inline constexpr char kBoardRuleLink[] = "/dev/orvisto-board";

// Where the follower looks for the board when no --board is given, and the
// doctor with it: the rule's link where the rule made it, else the
// tracker's port.
std::string default_board_path();
