// SIGINT, SIGTERM and SIGHUP as a close request, for the frame loop.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <limits>

// Tells a signal that repeats the request to close from one that insists on
// ending now, by its time since the first. Signals that come together count
// as one: a supervisor such as `timeout` signals its child and then the
// child's process group within microseconds, where a person pressing Ctrl-C
// again does so a second or more later. Lock-free, for signal handlers.
class SignalBurst {
public:
    static constexpr std::int64_t kInsistAfterNs = 1'000'000'000;

    // For a signal at now_ns (nanoseconds on a monotonic clock): whether it
    // ends the process at once. The first never does; a later one does when
    // it comes kInsistAfterNs or more after the first.
    bool ends_at_once(std::int64_t now_ns);
    // Forgets the first.
    void reset() { first_ns_ = kNone; }

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);
    std::atomic<std::int64_t> first_ns_{kNone};
};

// While one of these lives, SIGINT, SIGTERM and SIGHUP (the terminal went
// away) only raise a flag, which the loop takes as the window's close button: the run then ends as
// after a close, teardown and all. Should the loop be stuck, another of them a second or more after
// the first ends the process as that signal does uncaught; those that come sooner count as the
// first. A signal ignored when the program started (a background job's SIGINT) stays ignored.
class CloseOnSignals {
public:
    CloseOnSignals();
    // Puts the handlers from before back.
    ~CloseOnSignals();
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

    // Whether one of the signals came since construction.
    bool requested() const;

private:
    struct sigaction before_int_ {};
    struct sigaction before_term_ {};
    struct sigaction before_hup_ {};
};
