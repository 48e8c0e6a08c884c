// What the follower says of its board: the answer to its query "?", in the
// doctor's words, and a port that stopped taking bytes or went away.
#pragma once

#include <optional>
#include <string>

#include "Board/host/board_port.h"

// Asks the board at `path` who it is and says what came back: a line on
// stdout when the run goes on (our firmware, or no answer: sending anyway),
// on stderr when it ends (another firmware or version, which is sent
// nothing). The exit status when the run ends here, else none.
std::optional<int> shake_hands(BoardPort& port, const std::string& path);

// The end that a write's result makes of the run, saying why on stderr: 0
// on a close request, 1 for a board that stopped or went; none while it
// goes on.
std::optional<int> run_end(PortResult result, const std::string& path);
