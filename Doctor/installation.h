// Where this doctor runs from: the build folder, or an installation under a
// prefix (the programs in PREFIX/libexec/orvisto), and so which commands and
// files its advice may name.
#pragma once

#include <string>

struct Installation {
    bool installed = false;
    std::string prefix;  // when installed: "/usr", "/usr/local", "/opt/orvisto"...
};

// Found from /proc/self/exe.
Installation this_installation();

// The command that writes the firmware onto the board at `port`.
std::string flash_command(const Installation& where, const std::string& port);
// The command that runs orvisto-follow.
std::string follow_command(const Installation& where);

// The rule file as this copy has it: in the source tree, or where the
// installation put it.
std::string rule_file(const Installation& where);

// The folders that udev reads rules from, on Debian 12 (systemd 252), and
// whether `folder` is one of them.
const char* const* udev_rule_folders();
bool udev_reads(const std::string& folder);
