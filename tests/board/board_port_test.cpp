// The board's port as the follower, the doctor and the bench hold it, on a
// pseudo-terminal: a write to a board that takes nothing is told apart, and
// a close request ends the wait before that; the query "?" gets the first
// line that is not empty, and what waited on the port before the open is
// no answer.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Board/host/board_port.h"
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

struct AskCase {
    const char* name;
    const char* before_open;  // what the board sent before the port was opened
    const char* reply;        // sent once "?" came; null: the board is unplugged
    PortResult result;
    const char* line;  // the answer read, without its line ending
};
void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

class BoardPortAsk : public testing::TestWithParam<AskCase> {};

TEST_P(BoardPortAsk, TakesTheFirstLineThatIsNotEmpty)
{
    const AskCase& c = GetParam();
    support::PtyBoard board;
    ASSERT_TRUE(board.send(c.before_open));
    BoardPort port;
    std::string error;
    ASSERT_TRUE(port.open(board.path(), error)) << error;
    std::string asked;
    std::thread firmware([&] {
        asked = board.read_lines(1, 5);
        if (c.reply)
            board.send(c.reply);
        else
            board.unplug();
    });
    BoardAnswer answer;
    const PortResult result = port.ask_version(answer);
    firmware.join();
    EXPECT_EQ(asked, "?\n");
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(answer.answered, c.line != nullptr);
    if (c.line) {
        EXPECT_EQ(answer.line, c.line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardPortAsk,
    testing::Values(AskCase{"answer", "", "orvisto-board 7\n", PortResult::done, "orvisto-board 7"},
                    AskCase{"crlf_after_empty_lines", "", "\n\r\n\norvisto-board 7\r\n",
                            PortResult::done, "orvisto-board 7"},
                    AskCase{"boot_chatter_before_the_open", "booting\nready\n", "orvisto-board 7\n",
                            PortResult::done, "orvisto-board 7"},
                    AskCase{"unplugged", "", nullptr, PortResult::gone, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
