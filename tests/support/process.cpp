/*
 * Runs a program as a child process whose output lands in two files inside a temporary folder of
 * its own. The constructor forks and execs; after that running() polls for the end, wait() repeats
 * that poll until the end or the timeout, and the exit is recorded once in status_, signal_ and
 * reaped_. The destructor goes by reaped_ to know whether the child still has to be killed and
 * collected. The checks for sleeps, system calls and stops read the kernel's view of the child
 * under /proc.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace support {

namespace {
std::string make_temp_dir()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/orvisto-proc-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    return name;
}
}  // namespace

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Process::Process(const std::vector<std::string>& argv, const ProcessOptions& options)
    : dir_(make_temp_dir())
{
    const std::string out_path = dir_ + "/out", err_path = dir_ + "/err";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // With a process group of its own, kill(-pid_) also reaches what the program starts, and
        // not the test.
        setpgid(0, 0);
        // The signals as a terminal gives them, whatever the test itself was
        // started with: a background job ignores SIGINT, and the programs
        // keep a signal ignored that they inherit ignored.
        for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM})
            std::signal(signal, SIG_DFL);
        // The signal mask survives exec, so a signal blocked in the test would stay blocked in the
        // program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // _exit skips the exit handlers and stdio buffers copied from the test. wait() reports 126
        // for a folder that cannot be entered and 127 for a program that cannot be started.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
        // Removal comes after setting, so a name in both lists ends up unset.
        for (const auto& name : options.unset) unsetenv(name.c_str());
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

Process::~Process()
{
    if (!reaped_) {
        // The group does not exist until the child has reached setpgid, hence the second kill.
        // Once reaped, the pid may belong to another process, so neither is sent.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool Process::running()
{
    if (reaped_) return false;
    int status = 0;
    // The kernel hands out an exit only once, so it is kept for later calls: exit(3) leaves
    // status_ 3 and signal_ 0, a SIGKILL leaves -1 and 9.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return false;
    }
    return true;
}

std::string Process::out() const { return read_file(dir_ + "/out"); }
std::string Process::err() const { return read_file(dir_ + "/err"); }

ProcessResult Process::wait(double timeout_s)
{
    ProcessResult result;
    result.timed_out = !eventually_soon([this] { return !running(); }, timeout_s);
    if (result.timed_out) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        // Stays -1 even if the child exited by itself between the last poll and the kill; signal_
        // is then 0.
        status_ = -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    result.status = status_;
    result.signal = signal_;
    result.out = out();
    result.err = err();
    return result;
}

bool Process::in_sleep() const
{
    return in_syscall(SYS_nanosleep) || in_syscall(SYS_clock_nanosleep);
}

bool Process::in_syscall(long number) const
{
    // The first field is the number of the system call it is in (-1: none;
    // "running": on a CPU now).
    std::istringstream syscall(read_file("/proc/" + std::to_string(pid_) + "/syscall"));
    long in = -1;
    // The extraction must be checked too: failing on "running" it sets `in` to 0, which is a real
    // call number (read on x86-64).
    return syscall >> in && in == number;
}

bool Process::stop(double timeout_s)
{
    kill(pid_, SIGSTOP);
    const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
    return eventually_soon(
        [&] {
            // "pid (name) state ...": the state follows the name's closing bracket.
            const std::string s = read_file(stat);
            // The last bracket, as the name may hold some itself: in "12 (a) b) T" it is at 8 and
            // the state at 10.
            const std::size_t at = s.rfind(')');
            return at != std::string::npos && at + 2 < s.size() && s[at + 2] == 'T';
        },
        timeout_s);
}

void Process::resume() { kill(pid_, SIGCONT); }

ProcessResult run(const std::vector<std::string>& argv, const ProcessOptions& options,
                  double timeout_s)
{
    Process process(argv, options);
    return process.wait(timeout_s);
}

std::vector<ProcessResult> run_side_by_side(const std::vector<std::string>& argv,
                                            const std::vector<ProcessOptions>& options,
                                            double timeout_s)
{
    std::vector<std::unique_ptr<Process>> processes;
    for (const ProcessOptions& o : options) processes.push_back(std::make_unique<Process>(argv, o));
    std::vector<ProcessResult> results;
    // All are already running here, and each timeout starts only when its process's turn to be
    // waited for comes.
    for (const std::unique_ptr<Process>& process : processes)
        results.push_back(process->wait(timeout_s));
    return results;
}

bool eventually_impl(bool (*poll)(void*), void* context, double timeout_s)
{
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    while (true) {
        // Looking before checking the deadline gives even a timeout of 0 one look.
        if (poll(context)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool eventually_soon_impl(bool (*poll)(void*), void* context, double timeout_s)
{
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    auto gap = std::chrono::milliseconds(1);
    while (true) {
        if (poll(context)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(gap);
        // The gaps run 1, 2, 4, 8, 16, then 20 ms from there on.
        gap = std::min(gap * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace support
