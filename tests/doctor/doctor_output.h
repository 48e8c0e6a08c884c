// Reading orvisto-doctor's output, and running it as the tests need.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace doctor {

std::vector<std::string> lines_of(const std::string& text);

// The first line of that kind naming `about`, or empty.
std::string line_with(const std::string& out, const std::string& kind, const std::string& about);

// Every line is one of the three kinds.
void expect_well_formed(const std::string& out);

// The doctor alone on `board`, without a display, from `run_folder`, with
// `prefix` (a command and its arguments, such as setpriv's) before it.
support::ProcessResult run_doctor(const std::string& board, const std::string& run_folder,
                                  const std::vector<std::string>& prefix = {});

// A port as a fresh Linux serial port is set for the board: 9600 baud,
// HUPCL off, and otherwise as the kernel makes a terminal (canonical, echo).
void set_like_a_fresh_port(const std::string& port);

}  // namespace doctor
