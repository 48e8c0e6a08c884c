// What the board's udev rule (Board/99-orvisto-board.rules) does to a port
// when a board is plugged in, done to a simulated board's port: the rule's
// own RUN command, read from the rule file, run for real.
#pragma once

#include <string>
#include <vector>

// A RUN command's words as udev splits them: at blanks, single quotes
// keeping blanks inside a word.
std::vector<std::string> udev_words(const std::string& command);

// board/99-orvisto-board.rules in the folder that holds the running
// program, where the build copies the rule.
std::string rule_beside_program();

// The command of the rule's RUN+= key. Throws std::runtime_error when the
// file cannot be read or holds no such key.
std::string plug_in_command(const std::string& rule_path);

// Runs a RUN command as udev would for `device`: $devnode and %N stand for
// the device node, words split at blanks, the program started without a
// shell. Throws std::runtime_error, saying how it ended, when it cannot be
// started, exits with a status other than 0 or is killed.
void run_plug_in(const std::string& command, const std::string& device);
