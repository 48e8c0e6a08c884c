// A board that answers the doctor's query with whatever a test gives it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/pty.h"

namespace doctor {

// On a terminal of its own, set as a fresh serial port: `before` waits on
// the port when the doctor opens it; the first query "?" gets `answer`; or,
// flooding, it sends bytes without a line end for as long as it lives.
class HostileBoard {
public:
    HostileBoard(const std::string& before, const std::string& answer, bool flood = false);
    ~HostileBoard();
    HostileBoard(const HostileBoard&) = delete;
    HostileBoard& operator=(const HostileBoard&) = delete;
    const std::string& path() const { return pty_.path(); }
    // Every byte the program sent it so far.
    std::string received();

private:
    void serve();

    support::PtyBoard pty_;
    std::string answer_;
    bool flood_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

}  // namespace doctor
