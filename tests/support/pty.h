// A motor board stand-in: a pseudo-terminal in raw mode whose far end the
// program under test writes to like a serial device.
#pragma once

#include <string>

namespace support {

// The next line that a program reading a terminal's device end gets, as soon
// as it is there; empty when none comes within timeout_s.
std::string next_line(int fd, double timeout_s = 10);

class PtyBoard {
public:
    PtyBoard();
    ~PtyBoard();
    PtyBoard(const PtyBoard&) = delete;
    PtyBoard& operator=(const PtyBoard&) = delete;

    // A link of its own to the terminal, gone once unplugged: terminal
    // numbers are reused machine-wide, and a program still running from an
    // unplugged board must not find another test's board at its old path.
    const std::string& path() const { return path_; }
    // Everything that arrived within wait_s (bytes exactly as sent).
    std::string read_for(double wait_s);
    // Everything that has arrived so far, without waiting for more.
    std::string read_now();
    // Reads until at least `lines` line feeds arrived, or timeout_s passed.
    std::string read_lines(int lines, double timeout_s = 20);
    // Writes bytes as the board sends them, to the program's side; false
    // when they could not all go within timeout_s (nobody reads them).
    bool send(const std::string& bytes, double timeout_s = 10);
    // Stops the terminal's output as a serial line's flow control does: from
    // then on the program's writes block.
    void hold_output();
    // Lets the held output go on: the blocked write completes.
    void release_output();
    // Fills the terminal's buffer toward this end, which nobody reads, as a
    // board whose firmware hangs with USB still attached leaves it: the
    // program's writes find no room from then on.
    void fill_buffer();
    // Removes the link and closes both ends: the device disappears.
    void unplug();

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up
    std::string dir_;
    std::string path_;
};

}  // namespace support
