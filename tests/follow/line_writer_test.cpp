// The board's line: whole messages, only on a change, the newest replacing
// what waits, never more than 9600 baud carries, each message for as long
// as its own bytes take.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Board/board_parser.h"
#include "Follow/line_writer.h"

namespace {

// What the board makes of the bytes: its servo angles after them, in
// hundredths of a degree.
CentiPose board_after(const std::string& bytes)
{
    board_parser p;
    board_parser_init(&p, 100, 100);
    for (char c : bytes) board_parser_feed(&p, static_cast<uint8_t>(c), 0);
    return {p.centi[BOARD_PAN], p.centi[BOARD_TILT]};
}

constexpr CentiPose kStart{10000, 10000};

TEST(LineWriter, WholeMessagesOnlyWhenAnAngleChanges)
{
    LineWriter w(kStart);
    w.offer(kStart);
    EXPECT_FALSE(w.take(0));  // the board stands there already
    w.offer({10100, 10000});
    const auto m = w.take(0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->bytes, "101\n100\n");
    EXPECT_EQ(board_after(m->bytes), (CentiPose{10100, 10000}));
    EXPECT_NEAR(m->sent_by, 8 / 960.0, 1e-12);
    w.offer({10100, 10000});
    EXPECT_FALSE(w.take(1));
}

// Each angle with the fewest digits that carry it; the line is busy for
// the message's own bytes, ten bits each at 9600 baud, and pan's line has
// left once its own bytes have.
TEST(LineWriter, AMessageHoldsTheLineForItsOwnLength)
{
    struct Case {
        CentiPose angles;
        const char* bytes;
        std::size_t pan_bytes;
    } const cases[] = {
        {{9435, 11325}, "94.35\n113.25\n", 6},
        {{9430, 11320}, "94.3\n113.2\n", 5},
        {{9400, 11300}, "94\n113\n", 3},
        {{3005, 13000}, "30.05\n130\n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        LineWriter w(kStart);
        w.offer(c.angles);
        const auto m = w.take(2);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->bytes, c.bytes);
        EXPECT_EQ(board_after(m->bytes), c.angles);
        const double busy = static_cast<double>(m->bytes.size()) * 10 / 9600;
        EXPECT_NEAR(m->sent_by, 2 + busy, 1e-12);
        EXPECT_NEAR(m->pan_by, 2 + static_cast<double>(c.pan_bytes) * 10 / 9600, 1e-12);
        // Nothing more until the last byte has left.
        w.offer(kStart);
        EXPECT_FALSE(w.take(2 + busy - 1e-6));
        EXPECT_TRUE(w.take(2 + busy));
    }
}

TEST(LineWriter, WithoutAKnownStartTheFirstAnglesGoOut)
{
    LineWriter w(std::nullopt);
    w.offer(kStart);
    EXPECT_TRUE(w.take(0));
}

TEST(LineWriter, TheNewestReplacesWhatHasNotGoneYet)
{
    LineWriter w(kStart);
    w.offer({9000, 10000});
    ASSERT_TRUE(w.take(0));
    // The line carries "90\n100\n" (7 bytes) until 7/960 s.
    w.offer({9100, 10000});
    EXPECT_FALSE(w.take(0.005));
    w.offer({9200, 10100});
    const auto next = w.take(7 / 960.0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->bytes, "92\n101\n");
    EXPECT_FALSE(w.take(1));  // 91 was never sent
    // Back to what went last while something waits: nothing more to send.
    w.offer({9300, 10100});
    w.offer({9200, 10100});
    EXPECT_FALSE(w.take(2));
}

TEST(LineWriter, NeverMoreThanTheLineCarries)
{
    // A new angle every millisecond for a second, taken as often: whole
    // degrees, and to the twentieth, whose messages are longer.
    for (const int step : {100, 5}) {
        SCOPED_TRACE(step);
        LineWriter w(kStart);
        std::string line;
        double last_end = 0;
        std::size_t longest = 0;
        for (int ms = 0; ms < 1000; ++ms) {
            w.offer({3000 + ms * 37 % 2000 * step % 10000, step == 5 ? 11325 : 11300});
            if (const auto m = w.take(ms / 1000.0)) {
                EXPECT_GE(ms / 1000.0 + 1e-12, last_end) << "written before the line was free";
                last_end = m->sent_by;
                line += m->bytes;
                longest = std::max(longest, m->bytes.size());
            }
        }
        EXPECT_LE(line.size(), 960u + longest);
        // And it is kept busy, but for the clock's millisecond steps.
        EXPECT_GE(line.size(), 850u);
        EXPECT_EQ(line.back(), '\n');
    }
}

}  // namespace
