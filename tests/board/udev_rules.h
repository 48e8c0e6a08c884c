// A udev rules file applied to a device described by hand, as udev would
// apply it: match keys with their globs and "|" alternatives, GOTO and
// LABEL, PROGRAM run for real, and what the matching rules assign. Only the
// keys a board's rule needs are known; any other fails the test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Board/sim/udev_rule.h"  // udev_words: split as the simulated boards split it

struct UdevDevice {
    std::string action = "add";
    std::string subsystem = "tty";
    std::string kernel;      // ttyUSB0
    std::string vendor;      // idVendor of the USB device above it; empty: none
    std::string devnode;     // $devnode
    std::string dev_folder;  // stands for /dev in the commands of PROGRAM
};

struct UdevOutcome {
    std::map<std::string, std::string> env;
    std::vector<std::string> symlinks;
    std::vector<std::string> run;  // with $devnode and the like put in
};

UdevOutcome apply_udev_rules(const std::string& rules, const UdevDevice& device);
