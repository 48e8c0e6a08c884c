// Where the follower looks for the motor board when no --board is given;
// the doctor checks the same port.
#pragma once

#include <string>

// /dev/orvisto-board where the udev rule made it, else /dev/ttyACM0.
std::string default_board_path();
