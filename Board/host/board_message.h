// The message the host sends the board to turn the mount: pan then tilt, in
// whole degrees, one "%d\n" line each, as the board's line parser reads it.
#pragma once

#include <string>

std::string board_message(int pan, int tilt);
