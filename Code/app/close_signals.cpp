#include "close_signals.h"

namespace {

volatile sig_atomic_t g_requested = 0;

void on_signal(int) { g_requested = 1; }

// Catches `signal` unless it was ignored; keeps what was there in `before`.
void catch_signal(int signal, struct sigaction& before)
{
    sigaction(signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls carry on; the next one of the kind is not caught.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

}  // namespace

CloseOnSignals::CloseOnSignals()
{
    g_requested = 0;
    catch_signal(SIGINT, before_int_);
    catch_signal(SIGTERM, before_term_);
}

CloseOnSignals::~CloseOnSignals()
{
    sigaction(SIGINT, &before_int_, nullptr);
    sigaction(SIGTERM, &before_term_, nullptr);
}

bool CloseOnSignals::requested() const { return g_requested != 0; }
