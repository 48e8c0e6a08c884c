// Bytes from outside (a board's answer) shown safely on the user's terminal,
// by the doctor and the follower alike.
#pragma once

#include <cstddef>
#include <string>

// `bytes` in double quotes, escaped so that nothing reaches the terminal as a
// control: `\x1b`, `\r`, `\n`, `\t`, `\0`, `\\`, `\"`, and `\xNN` for any other
// byte outside printable ASCII. Past `shown` bytes it is cut, and says how
// many bytes there were in all (`total`, at least bytes.size()).
std::string shown_bytes(const std::string& bytes, std::size_t total, std::size_t shown = 40);

// The same escapes without quotes or cut, for text of our own that may carry
// a name from elsewhere (a path, a process name): one line stays one line.
std::string without_controls(const std::string& text);
