// The board's line: whole messages, only on a change, the newest replacing
// what waits, never more than 9600 baud carries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Board/board_parser.h"
#include "Follow/line_writer.h"

namespace {

// What the board makes of the bytes: its servo angles after them.
WholePose board_after(const std::string& bytes)
{
    board_parser p;
    board_parser_init(&p, 100, 100);
    for (char c : bytes) board_parser_feed(&p, static_cast<uint8_t>(c), 0);
    return {p.angle[BOARD_PAN], p.angle[BOARD_TILT]};
}

TEST(LineWriter, WholeMessagesOnlyWhenAnAngleChanges)
{
    LineWriter w(WholePose{100, 100});
    w.offer({100, 100});
    EXPECT_FALSE(w.take(0));  // the board stands there already
    w.offer({101, 100});
    const auto m = w.take(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->bytes, "101\n100\n");
    EXPECT_EQ(board_after(m->bytes), (WholePose{101, 100}));
    EXPECT_NEAR(m->sent_by, 8 / 960.0, 1e-12);
    w.offer({101, 100});
    EXPECT_FALSE(w.take(1));
}

TEST(LineWriter, WithoutAKnownStartTheFirstAnglesGoOut)
{
    LineWriter w(std::nullopt);
    w.offer({100, 100});
    EXPECT_TRUE(w.take(0));
}

TEST(LineWriter, TheNewestReplacesWhatHasNotGoneYet)
{
    LineWriter w(WholePose{100, 100});
    w.offer({90, 100});
    ASSERT_TRUE(w.take(0));
    // The line carries "90\n100\n" (7 bytes) until 7/960 s.
    w.offer({91, 100});
    EXPECT_FALSE(w.take(0.005));
    w.offer({92, 101});
    const auto next = w.take(7 / 960.0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->bytes, "92\n101\n");
    EXPECT_FALSE(w.take(1));  // 91 was never sent
    // Back to what went last while something waits: nothing more to send.
    w.offer({93, 101});
    w.offer({92, 101});
    EXPECT_FALSE(w.take(2));
}

TEST(LineWriter, NeverMoreThanTheLineCarries)
{
    // A new angle every millisecond for a second, taken as often.
    LineWriter w(WholePose{100, 100});
    std::string line;
    double last_end = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        w.offer({30 + ms % 100, 100});
        if (const auto m = w.take(ms / 1000.0)) {
            EXPECT_GE(ms / 1000.0 + 1e-12, last_end) << "written before the line was free";
            last_end = m->sent_by;
            line += m->bytes;
        }
    }
    EXPECT_LE(line.size(), 960u + 8u);
    EXPECT_GE(line.size(), 850u);  // and it is kept busy, but for the clock's millisecond steps
    EXPECT_EQ(line.back(), '\n');
}

}  // namespace
