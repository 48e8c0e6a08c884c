// The checks of orvisto-doctor for each program it checks, by name, in the
// order it runs them: the order in which that program meets what it needs.
#pragma once

#include <string>
#include <vector>

#include "Doctor/checked.h"
#include "Doctor/checks.h"
#include "Doctor/findings.h"

// What the checks of one run share: the board's port, and what the board's
// check learnt of it, which the udev rule's weighs.
struct CheckRun {
    std::string port;
    std::string publish;  // the follower's socket; empty: none asked for
    BoardPortState board;
};

struct Check {
    const char* name;
    void (*run)(Findings& findings, CheckRun& run);
};

// With `publishes`, the follower's checks end with its socket's.
std::vector<Check> checks_of(Checked checked, bool publishes = false);

// The port the checked program writes to when --board names none.
std::string own_port(Checked checked);
