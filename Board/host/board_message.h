// The message the host sends the board to turn the mount: pan then tilt, one
// line each, as the board's line parser reads it.
#pragma once

#include <string>

// Whole degrees, "%d\n" a line.
std::string board_message(int pan, int tilt);

// Angles in hundredths of a degree, for a board that takes fractions: each
// with the fewest digits that carry it ("94.35", "94.3", "94"), so that a
// whole angle is the same line as board_message's.
std::string board_message_centi(int pan, int tilt);

// One such angle's text, without its line end.
std::string centi_degrees_text(int hundredths);
