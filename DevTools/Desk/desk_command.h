// The command the desk runs: found before anything starts, run in a process
// group of its own, and ended as a whole group, so that a shell between the
// desk and a program can neither keep the desk's signals from the program
// nor leave it running on a board that is gone.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace desk {

// Whether `name` is what execvp would run: a path to a file, or a file on
// PATH that may be run.
bool command_exists(const char* name);

// Forks argv (argv[0] a path) as the leader of a new process group, with
// the signal mask `mask`; the desk becomes the reaper of every process the
// command leaves behind. -1 when it cannot fork.
pid_t start_in_own_group(char* const* argv, const sigset_t& mask);

struct Supervision {
    const char* name;                      // the command, as the user named it
    double duration_s = 0;                 // SIGTERM after this long; 0: never
    double grace_s = 2;                    // from a SIGTERM to the SIGKILL
    std::function<std::string()> failure;  // the board's failure; empty while it runs
    std::function<void()> on_usr1;         // a SIGUSR1 in `signals`, kept by the desk
};

// Until every process of `group` has ended. The signals in `signals`
// (blocked by the caller) go on to the group, but for a SIGUSR1 that
// on_usr1 takes; --duration's end, the board's
// failure and the leader's own end send it SIGTERM, and what is left of it
// grace_s later gets SIGKILL. The leader's status as a shell gives it, or 1
// when the board failed.
int supervise(pid_t group, const sigset_t& signals, const Supervision& how);

}  // namespace desk
