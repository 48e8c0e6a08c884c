// The message every program sends the board: its bytes, and the angles the
// board's own line parser reads from them.
#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Board/board_parser.h"
#include "Board/host/board_message.h"
#include "Board/servos.h"

namespace {

struct MessageCase {
    int pan, tilt;
    const char* bytes;
};

TEST(BoardMessage, PanThenTiltOneDecimalLineEachAsTheBoardReadsThem)
{
    const MessageCase cases[] = {
        {60, 100, "60\n100\n"},
        {SERVO_MIN_ANGLE, SERVO_MAX_ANGLE, "30\n130\n"},
        {7, 0, "7\n0\n"},
        {-5, 1000, "-5\n1000\n"},
    };
    for (const MessageCase& c : cases) {
        const std::string bytes = board_message(c.pan, c.tilt);
        EXPECT_EQ(bytes, c.bytes);
        board_parser parser;
        board_parser_init(&parser, REST_PAN, REST_TILT);
        for (const char b : bytes) board_parser_feed(&parser, static_cast<std::uint8_t>(b), 1000);
        EXPECT_EQ(parser.angle[BOARD_PAN], std::clamp(c.pan, SERVO_MIN_ANGLE, SERVO_MAX_ANGLE))
            << c.bytes;
        EXPECT_EQ(parser.angle[BOARD_TILT], std::clamp(c.tilt, SERVO_MIN_ANGLE, SERVO_MAX_ANGLE))
            << c.bytes;
    }
}

// In hundredths, each angle with the fewest digits that carry it, and read
// back to the hundredth; a whole angle is the whole-degree message's line.
TEST(BoardMessage, HundredthsWithTheFewestDigitsAsTheBoardReadsThem)
{
    const MessageCase cases[] = {
        {9435, 11325, "94.35\n113.25\n"}, {9430, 11320, "94.3\n113.2\n"},
        {9400, 10005, "94\n100.05\n"},    {3000, 13000, "30\n130\n"},
        {-5, 105, "-0.05\n1.05\n"},
    };
    for (const MessageCase& c : cases) {
        const std::string bytes = board_message_centi(c.pan, c.tilt);
        EXPECT_EQ(bytes, c.bytes);
        board_parser parser;
        board_parser_init(&parser, REST_PAN, REST_TILT);
        for (const char b : bytes) board_parser_feed(&parser, static_cast<std::uint8_t>(b), 1000);
        EXPECT_EQ(parser.centi[BOARD_PAN],
                  std::clamp(c.pan, SERVO_MIN_ANGLE * 100, SERVO_MAX_ANGLE * 100))
            << c.bytes;
        EXPECT_EQ(parser.centi[BOARD_TILT],
                  std::clamp(c.tilt, SERVO_MIN_ANGLE * 100, SERVO_MAX_ANGLE * 100))
            << c.bytes;
    }
    EXPECT_EQ(board_message_centi(6000, 10000), board_message(60, 100));
}

}  // namespace
