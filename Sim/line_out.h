// Lines to standard output that a closed reader cannot end the run with:
// `orvisto-sim --track | head -1` leaves a pipe with nobody at its end.
#pragma once

#include <atomic>
#include <cstdio>

class LineOut {
public:
    explicit LineOut(std::FILE* to) : to_(to) {}

    // Writes `format`'s line and flushes it. Once a write has failed (a
    // pipe with no reader, a terminal gone), nothing more is tried. Safe
    // from any thread.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool closed() const { return closed_; }

private:
    std::FILE* to_;
    std::atomic<bool> closed_{false};
};
