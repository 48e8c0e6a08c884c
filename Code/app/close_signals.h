// SIGINT and SIGTERM as a close request, for the frame loop.
#pragma once

#include <signal.h>

// While one of these lives, SIGINT and SIGTERM only raise a flag, which the
// loop takes as the window's close button: the run then ends as after a
// close, teardown and all. A second signal of the same kind ends the process
// as usual, should the loop be stuck. A signal ignored when the program
// started (a background job's SIGINT) stays ignored.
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
};
