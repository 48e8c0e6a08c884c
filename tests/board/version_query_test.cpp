// The query "?" as the doctor asks it, again and again: a board whose
// bootloader swallows the first queries still answers a later one.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Board/host/version_query.h"
#include "tests/support/pty.h"

namespace {

TEST(VersionQuery, AsksAgainUntilTheBoardAnswers)
{
    support::PtyBoard board;
    const int fd = open(board.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Swallows the queries until the third has come, and answers only then.
    std::thread bootloader([&] {
        const std::string asked = board.read_lines(3, 5);
        if (std::count(asked.begin(), asked.end(), '\n') >= 3) board.send("orvisto-board 7\n");
    });
    VersionQuery query;
    query.wait_s = 6;
    query.repeat_s = 0.01;
    query.ask = [fd] {
        return write(fd, kVersionQuery, 2) == 2 ? PortResult::done : PortResult::gone;
    };
    BoardAnswer answer;
    EXPECT_EQ(query_version(fd, query, answer), PortResult::done);
    bootloader.join();
    close(fd);
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.line, "orvisto-board 7");
}

}  // namespace
