// Reading orvisto-doctor's output, and running it as the tests need.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace doctor {

std::vector<std::string> lines_of(const std::string& text);

// The first finding of that kind naming `about`, or empty.
std::string line_with(const std::string& out, const std::string& kind, const std::string& about);

// The line "check NAME: RESULT" of each check, in the order they ran.
struct CheckResult {
    std::string name, result;
    bool operator==(const CheckResult& other) const
    {
        return name == other.name && result == other.result;
    }
};
std::vector<CheckResult> results_of(const std::string& out);
std::vector<std::string> check_names(const std::string& out);

// Every line is a finding of one of the three kinds, or the result of the
// check whose findings came before it; the last is the totals line, which
// counts those results, and the exit status follows it.
void expect_well_formed(const support::ProcessResult& r);

// The doctor alone on `board`, without a display, from `run_folder`, with
// `prefix` (a command and its arguments, such as setpriv's) before it.
support::ProcessResult run_doctor(const std::string& board, const std::string& run_folder,
                                  const std::vector<std::string>& prefix = {});

// A prefix that runs the doctor as a user whom a folder's mode binds: root
// is, once without the capability that overrides file modes.
std::vector<std::string> bound_by_file_modes();

// A port as a fresh Linux serial port is set for the board: 9600 baud,
// HUPCL off, and otherwise as the kernel makes a terminal (canonical, echo).
void set_like_a_fresh_port(const std::string& port);

}  // namespace doctor
