/*
 * Plays a board on a background thread, which gathers incoming bytes under a mutex until the
 * destructor raises the stop flag.
 */
#include "tests/doctor/hostile_board.h"

#include <gtest/gtest.h>

#include "tests/doctor/doctor_output.h"

namespace doctor {

HostileBoard::HostileBoard(const std::string& before, const std::string& answer, bool flood)
    : answer_(answer), flood_(flood)
{
    set_like_a_fresh_port(pty_.path());
    if (!before.empty()) {
        EXPECT_TRUE(pty_.send(before));
    }
    thread_ = std::thread([this] { serve(); });
}

HostileBoard::~HostileBoard()
{
    stop_ = true;
    // serve() uses the members, so it must end before they are destroyed.
    thread_.join();
}

std::string HostileBoard::received()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void HostileBoard::serve()
{
    std::string got;
    bool answered = false;
    while (!stop_) {
        if (flood_) {
            pty_.send(std::string(4096, 'x'), 0.05);
            pty_.read_now();
            continue;
        }
        const std::string bytes = pty_.read_for(0.02);
        // Kept across reads, so a "?" and its "\n" that arrive separately still match.
        got += bytes;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            received_ += bytes;
        }
        if (!answered && got.find("?\n") != std::string::npos) {
            pty_.send(answer_);
            // `got` keeps the query, so without this every later pass would answer again.
            answered = true;
        }
    }
}

}  // namespace doctor
