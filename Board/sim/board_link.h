// orvisto-board-sim's --link: a symbolic link to the board's terminal, such
// as /dev/ttyACM0 for a tracker that knows no other path. Whatever else is
// at that path stays, above all a link that udev made to a real board.
#pragma once

#include <string>

class BoardLink {
public:
    // Links `path` to `terminal`. A link there is replaced only when it is
    // one an earlier run left: to a pseudo-terminal that is gone. Anything
    // else makes made() false and why() say what is there.
    BoardLink(std::string path, std::string terminal);
    // Removes the link if it still leads to this run's terminal.
    ~BoardLink();
    BoardLink(const BoardLink&) = delete;
    BoardLink& operator=(const BoardLink&) = delete;

    bool made() const { return made_; }
    const std::string& why() const { return why_; }

private:
    std::string path_, terminal_;
    bool made_ = false;
    std::string why_;
};
