// The follower's port on a pseudo-terminal whose far end nobody reads, with a
// short stall wait: a board that takes nothing is told apart, and a close
// request ends the wait before that.
#include <string>

#include <gtest/gtest.h>

#include "Follow/board_port.h"
#include "tests/support/pty.h"

namespace {

constexpr double kShortStall = 0.05;  // seconds

struct PortCase {
    const char* name;
    bool full;       // the terminal's buffer filled before the write
    bool requested;  // a close request came
    PortResult result;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class BoardPortWrite : public testing::TestWithParam<PortCase> {};

TEST_P(BoardPortWrite, EndsAsTheBoardAndTheUserHaveIt)
{
    const PortCase& c = GetParam();
    support::PtyBoard board;
    if (c.full) board.fill_buffer();
    BoardPort port(kShortStall);
    std::string error;
    ASSERT_TRUE(port.open(board.path(), error)) << error;
    port.stop_waiting_when([&] { return c.requested; });
    EXPECT_EQ(port.write("96\n100\n"), c.result);
    if (!c.full) {
        EXPECT_EQ(board.read_for(0.2), "96\n100\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardPortWrite,
    testing::Values(PortCase{"taking", false, false, PortResult::done},
                    PortCase{"taking_when_asked_to_close", false, true, PortResult::done},
                    PortCase{"full", true, false, PortResult::stalled},
                    PortCase{"full_when_asked_to_close", true, true, PortResult::interrupted}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
