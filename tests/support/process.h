// Starting the real programs from tests, with their output captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace support {

struct ProcessOptions {
    std::string cwd;                                       // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    std::vector<std::string> unset;                        // removed
};

struct ProcessResult {
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that killed it, else 0
    bool timed_out = false;
    std::string out, err;
};

// A child process whose standard output and error go to files, so that
// neither can block it and both can be read while it runs.
class Process {
public:
    Process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    std::string out() const;
    std::string err() const;
    // Waits for the end; after timeout_s the child is killed.
    ProcessResult wait(double timeout_s = 60);

    // Whether its main thread is inside a sleep call (nanosleep or
    // clock_nanosleep), asleep there or stopped there.
    bool in_sleep() const;
    // Whether its main thread is inside the system call `number` (SYS_write,
    // SYS_flock...), blocked there or stopped there.
    bool in_syscall(long number) const;
    // SIGSTOP, returning once the kernel shows it stopped (false if it never
    // did within timeout_s); SIGCONT.
    bool stop(double timeout_s = 5);
    void resume();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    int signal_ = 0;
    bool reaped_ = false;
    std::string dir_;
};

// Runs argv to its end (killed after timeout_s).
ProcessResult run(const std::vector<std::string>& argv, const ProcessOptions& options = {},
                  double timeout_s = 60);

// Runs argv once for each of `options`, all side by side, each to its end
// as run() does; the results in the order of `options`. For a run repeated
// to catch a race: as many runs, in the time of about one.
std::vector<ProcessResult> run_side_by_side(const std::vector<std::string>& argv,
                                            const std::vector<ProcessOptions>& options,
                                            double timeout_s = 60);

// Polls condition every 20 ms until it holds or timeout_s passes.
bool eventually_impl(bool (*poll)(void*), void* context, double timeout_s);
template <class Condition>
bool eventually(Condition condition, double timeout_s = 20)
{
    return eventually_impl([](void* c) { return (*static_cast<Condition*>(c))(); }, &condition,
                           timeout_s);
}

// The same for a condition that comes once and stays, such as a process's
// end or a window's mapping: seen soon after it holds, as the first looks
// are a millisecond apart and the gap doubles up to 20 ms. Not for one
// that must hold at two looks in a row, whose first gaps would be short.
bool eventually_soon_impl(bool (*poll)(void*), void* context, double timeout_s);
template <class Condition>
bool eventually_soon(Condition condition, double timeout_s = 20)
{
    return eventually_soon_impl([](void* c) { return (*static_cast<Condition*>(c))(); }, &condition,
                                timeout_s);
}

std::string read_file(const std::string& path);

}  // namespace support
