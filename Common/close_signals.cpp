#include "Common/close_signals.h"

#include <time.h>

#include <cerrno>

bool SignalBurst::ends_at_once(std::int64_t now_ns)
{
    std::int64_t first = kNone;
    // The first to get here marks the burst's start; a handler on another
    // thread at the same moment then finds it marked.
    if (first_ns_.compare_exchange_strong(first, now_ns)) return false;
    return now_ns - first >= kInsistAfterNs;
}

namespace {

std::atomic<bool> g_requested{false};
SignalBurst g_burst;
static_assert(std::atomic<bool>::is_always_lock_free);

std::int64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Async-signal-safe throughout.
void on_signal(int signal)
{
    const int saved_errno = errno;
    g_requested = true;
    if (g_burst.ends_at_once(monotonic_ns())) {
        // As if never caught, so that the exit status names the signal. It
        // stays blocked until this handler returns, then ends the process.
        struct sigaction uncaught {};
        uncaught.sa_handler = SIG_DFL;
        sigemptyset(&uncaught.sa_mask);
        sigaction(signal, &uncaught, nullptr);
        raise(signal);
    }
    errno = saved_errno;
}

// Catches `signal` unless it was ignored; keeps what was there in `before`.
void catch_signal(int signal, struct sigaction& before)
{
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls carry on.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

CloseOnSignals::CloseOnSignals()
{
    g_requested = false;
    g_burst.reset();
    catch_signal(SIGINT, before_int_);
    catch_signal(SIGTERM, before_term_);
    catch_signal(SIGHUP, before_hup_);
}

CloseOnSignals::~CloseOnSignals()
{
    sigaction(SIGINT, &before_int_, nullptr);
    sigaction(SIGTERM, &before_term_, nullptr);
    sigaction(SIGHUP, &before_hup_, nullptr);
}

bool CloseOnSignals::requested() const { return g_requested; }
