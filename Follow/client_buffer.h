// What the follower holds for one client of --publish: the lines not yet
// taken by its socket, bounded, so that a client that reads slowly or not
// at all costs the frame loop nothing. A line that does not fit is dropped
// and counted; a client that stays behind is to be closed. On the loop's
// clock, which the tests hand in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class ClientBuffer {
public:
    struct Limits {
        std::size_t bytes = 64 * 1024;  // held for the socket at most
        double full_for = 2;            // seconds of dropping before the client is closed
        long dropped_in_a_row = 120;    // or this many lines dropped without one taken
    };

    ClientBuffer() : ClientBuffer(Limits{}) {}
    explicit ClientBuffer(Limits limits) : limits_(limits) {}

    // A line for the client at `now` (seconds): held when it fits, else
    // dropped. Whether it was held.
    bool offer(const std::string& line, double now);
    // The bytes waiting, oldest first.
    const std::string& pending() const { return pending_; }
    // The socket took the first `n` of them.
    void taken(std::size_t n);

    // Lines dropped so far.
    long dropped() const { return dropped_; }
    // Whether the client has been behind too long to keep.
    bool far_behind(double now) const;

private:
    Limits limits_;
    std::string pending_;
    long dropped_ = 0, in_a_row_ = 0;
    std::optional<double> dropping_since_;
};
