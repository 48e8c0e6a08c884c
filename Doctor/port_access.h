// Who may open a serial port, who has it open, and which ports there are.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// Why the user was refused `port` (owned as `st` says), and what to do:
// not in the port's group, in it only since this session began, or in it
// (the session's own group counts, as after `newgrp`) with a port whose mode
// shuts the group out.
std::string permission_advice(const std::string& port, const struct stat& st);

// Whether `device` is the user's own terminal: /dev/tty, this process's
// controlling terminal, or the terminal of its standard streams. The
// board's query must never go there.
bool is_own_terminal(dev_t device);

struct PortHolder {
    int pid;
    std::string name;  // the process's command name
};
// Other processes with the device `st` open, as far as /proc lets us see.
std::vector<PortHolder> port_holders(const struct stat& st);
// Whether a process of that command name runs on this machine.
bool process_running(const std::string& name);

// The serial ports that exist, as "by-id name -> /dev/ttyXXXN".
std::vector<std::string> serial_ports();
