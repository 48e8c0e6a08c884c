// What the follower says of its board: the answer to its query "?", in the
// doctor's words, and a port that stopped taking bytes or went away.
#pragma once

#include <optional>
#include <string>

#include "Follow/angle_step.h"
#include "Follow/board_link.h"

// Asks the board at `path` who it is and says what came back: a line on
// stdout when the run goes on (our firmware; an older one of ours, which
// takes whole degrees; or no answer: sending anyway), on stderr when it
// ends (another firmware or a version this build does not know, which is
// sent nothing). The exit status when the run ends here, else none, and
// `step` the angles' step that the board takes.
std::optional<int> shake_hands(BoardLink& board, const std::string& path, AngleStep& step);

// The end that a write's result makes of the run, saying why on stderr: 0
// on a close request, 1 for a board that stopped or went; none while it
// goes on.
std::optional<int> run_end(PortResult result, const std::string& path);
