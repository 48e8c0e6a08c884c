#include "DevTools/Desk/desk_command.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DevTools/Desk/desk_state.h"

namespace desk {

namespace {

bool runnable_file(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The status a shell gives for a process's end.
int status_of(int wait_status)
{
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return 1;
}

// The group's end, once asked for: the signal that asked, and when the
// rest of the group is killed.
class Ending {
public:
    Ending(pid_t group, const Supervision& how) : group_(group), how_(how) {}

    void ask(int signal)
    {
        kill(-group_, signal);
        if (asked_ != 0) return;
        asked_ = signal;
        kill_at_ = monotonic_ns() + static_cast<int64_t>(how_.grace_s * 1e9);
    }
    bool asked() const { return asked_ != 0; }

    void kill_when_late()
    {
        if (asked_ == 0 || killed_ || monotonic_ns() < kill_at_) return;
        std::fprintf(stderr, "orvisto-desk: %s did not end within %g s of SIG%s; killed\n",
                     how_.name, how_.grace_s, sigabbrev_np(asked_));
        kill(-group_, SIGKILL);
        killed_ = true;
    }

private:
    pid_t group_;
    const Supervision& how_;
    int asked_ = 0;
    int64_t kill_at_ = 0;
    bool killed_ = false;
};

// Reaps every process of the group that has ended; true once the leader
// has, with its wait status in `status`.
bool reap(pid_t group, bool& leader_ended, int& status)
{
    int s = 0;
    for (pid_t p; (p = waitpid(-group, &s, WNOHANG)) > 0;)
        if (p == group) {
            leader_ended = true;
            status = s;
        }
    return leader_ended;
}

}  // namespace

bool command_exists(const char* name)
{
    if (std::strchr(name, '/')) return runnable_file(name);
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    for (std::size_t from = 0;;) {
        const std::size_t to = folders.find(':', from);
        const std::string folder = folders.substr(from, to - from);
        if (runnable_file((folder.empty() ? "." : folder) + "/" + name)) return true;
        if (to == std::string::npos) return false;
        from = to + 1;
    }
}

pid_t start_in_own_group(char* const* argv, const sigset_t& mask)
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        execv(argv[0], argv);
        std::fprintf(stderr, "orvisto-desk: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    // Both sides set the group, so that no signal finds the child still in
    // the desk's.
    if (child > 0) setpgid(child, child);
    return child;
}

int supervise(pid_t group, const sigset_t& signals, const Supervision& how)
{
    const int fd = signalfd(-1, &signals, SFD_CLOEXEC);
    const int64_t end =
        how.duration_s > 0 ? monotonic_ns() + static_cast<int64_t>(how.duration_s * 1e9) : 0;
    Ending ending(group, how);
    bool failed = false, leader_ended = false;
    int status = 0;
    for (;;) {
        if (reap(group, leader_ended, status)) {
            if (kill(-group, 0) != 0) break;
            // What the command leaves behind ends with it.
            if (!ending.asked()) ending.ask(SIGTERM);
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            signalfd_siginfo info;
            if (read(fd, &info, sizeof info) != sizeof info || info.ssi_signo == SIGCHLD) {
            } else if (info.ssi_signo == SIGUSR1 && how.on_usr1) {
                how.on_usr1();
            } else {
                ending.ask(static_cast<int>(info.ssi_signo));
            }
        }
        if (end && !ending.asked() && monotonic_ns() >= end) ending.ask(SIGTERM);
        if (!failed && how.failure) {
            const std::string failure = how.failure();
            if (!failure.empty()) {
                std::fprintf(stderr, "orvisto-desk: %s\n", failure.c_str());
                failed = true;
                ending.ask(SIGTERM);
            }
        }
        ending.kill_when_late();
    }
    close(fd);
    return failed ? 1 : status_of(status);
}

}  // namespace desk
