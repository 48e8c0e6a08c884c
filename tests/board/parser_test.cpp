// The board's line parser, the very file the firmware runs, on the host.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Board/board_parser.h"
#include "Board/board_version.h"
#include "Board/servos.h"
#include "tests/board/fraction_lines.h"

namespace {

using namespace std::string_literals;

// Bytes arriving together, after a pause since the previous burst.
struct Burst {
    // Silence on the line before the burst's first byte. The bytes of one burst all carry the same
    // time, so a silence can only fall between bursts.
    std::uint32_t after_ms;
    std::string bytes;
};

// The angles are read once, after the last burst, so a setting that a later line replaces shows
// only in `ends`.
struct Parsed {
    int pan = 0, tilt = 0;           // whole degrees
    std::vector<board_result> ends;  // what each ended line did
    // The same angles in hundredths of a degree: 9435 is 94.35 degrees.
    int pan_centi = 0, tilt_centi = 0;
};

// Each call runs a parser of its own, so no turn or angle carries over from one case to the next.
Parsed parse(const std::vector<Burst>& bursts, std::uint32_t start_ms = 1000)
{
    board_parser p;
    // A servo whose lines are all refused still shows this pose at the end, which is why so many
    // rows below expect a pan of 60 or a tilt of 100.
    board_parser_init(&p, REST_PAN, REST_TILT);
    Parsed out;
    std::uint32_t now = start_ms;
    for (const Burst& b : bursts) {
        // Unsigned, so a start near UINT32_MAX wraps round to small values instead of overflowing.
        now += b.after_ms;
        for (const char c : b.bytes) {
            const board_result r = board_parser_feed(&p, static_cast<std::uint8_t>(c), now);
            // A byte that ends no line gives BOARD_PENDING. Dropping those leaves one entry for
            // each ended line, in order.
            if (r != BOARD_PENDING) out.ends.push_back(r);
        }
    }
    out.pan = p.angle[BOARD_PAN];
    out.tilt = p.angle[BOARD_TILT];
    out.pan_centi = p.centi[BOARD_PAN];
    out.tilt_centi = p.centi[BOARD_TILT];
    return out;
}

// The shared table's bursts, each pause before the next burst.
std::vector<Burst> timed(const std::vector<fraction_lines::Burst>& bursts)
{
    std::vector<Burst> out;
    // The table gives the pause after a burst, `parse` wants the one before it, so each moves
    // along by one: pauses of 100, 25, 0 after three bursts become 0, 100, 25 before them. The
    // last has nothing to precede and is dropped.
    std::uint32_t pause = 0;
    for (const fraction_lines::Burst& b : bursts) {
        out.push_back({pause, b.bytes});
        pause = b.then_ms;
    }
    return out;
}

// Integer division cuts off the remainder, so adding 50 first rounds halves up: 9435 gives 94,
// 9450 gives 95. This holds for the table's angles, none of which is negative.
int nearest_whole_degree(int centi) { return (centi + 50) / 100; }

const std::string digits_64 = std::string(62, '0') + "70";  // as long as a line may be
// Still worth 70, so only its length can get it refused.
const std::string digits_65 = std::string(63, '0') + "70";

TEST(LineParser, Table)
{
    struct Case {
        const char* name;
        std::vector<Burst> bursts;
        int pan, tilt;
    };
    // Many rows follow the line under test with a good 110. A refused line keeps its turn, so the
    // 110 must land on tilt; had the turn been lost, it would show up on pan.
    const Case cases[] = {
        {"power_on_rest", {}, 60, 100},
        {"lf", {{0, "70\n110\n"}}, 70, 110},
        {"crlf", {{0, "70\r\n110\r\n"}}, 70, 110},
        {"lines_alternate", {{0, "70\n110\n80\n120\n90\n"}}, 90, 120},
        {"sign_and_leading_zeros", {{0, "+70\n0110\n"}}, 70, 110},
        {"empty_line", {{0, "\n110\n"}}, 60, 110},
        {"letters", {{0, "abc\n110\n"}}, 60, 110},
        {"trailing_letter", {{0, "12a\n110\n"}}, 60, 110},
        {"sign_alone", {{0, "-\n110\n"}}, 60, 110},
        {"inner_space", {{0, "1 2\n110\n"}}, 60, 110},
        {"nul_inside",
         {{0, "7\0"s
              "0\n110\n"}},
         60,
         110},
        {"nul_alone", {{0, "\0\n110\n"s}}, 60, 110},
        {"cr_inside", {{0, "7\r0\n110\n"}}, 60, 110},
        {"two_crs", {{0, "70\r\r\n110\n"}}, 60, 110},
        {"malformed_tilt_keeps_its_turn", {{0, "70\nx\n80\n"}}, 80, 100},
        {"clamp_low", {{0, "29\n-5\n"}}, 30, 30},
        {"clamp_high", {{0, "131\n999\n"}}, 130, 130},
        {"range_ends", {{0, "30\n130\n"}}, 30, 130},
        {"beyond_int", {{0, "99999999999999999999\n-99999999999999999999\n"}}, 130, 30},
        // Past 16 bits: 65536 and 65600 would wrap to 0 and 64.
        {"beyond_16_bits", {{0, "65536\n65600\n"}}, 130, 130},
        {"beyond_16_bits_with_zeros", {{0, "0065600\n+65600\n"}}, 130, 130},
        {"longest_line", {{0, digits_64 + "\n110\n"}}, 70, 110},
        {"overlong_line", {{0, digits_65 + "\n110\n"}}, 60, 110},
        {"flood", {{0, std::string(100000, '7') + "\n110\n"}}, 60, 110},
        {"pause_under_20ms_keeps_the_turn", {{0, "70\n"}, {19, "110\n"}}, 70, 110},
        {"silence_restarts_at_pan", {{0, "70\n"}, {20, "80\n110\n"}}, 80, 110},
        {"silence_drops_a_cut_line", {{0, "7"}, {20, "80\n110\n"}}, 80, 110},
        {"silence_after_a_lone_cr", {{0, "70\r"}, {20, "80\n110\n"}}, 80, 110},
        {"lone_pan_then_message", {{0, "70\n"}, {100, "80\r\n110\r\n"}}, 80, 110},
        {"silence_in_the_middle_of_a_pair", {{0, "70\n"}, {25, "110\n"}}, 110, 100},
        {"query_moves_nothing", {{0, "70\n110\n"}, {100, "?\r\n"}}, 70, 110},
        {"query_then_a_message",
         {{0, "70\n110\n"}, {100, "?\r\n"}, {18, "80\r\n120\r\n"}},
         80,
         120},
        {"query_between_pan_and_tilt", {{0, "70\n?\n110\n"}}, 70, 110},
        {"query_with_more_is_malformed", {{0, "??\n110\n"}}, 60, 110},
        {"query_after_a_sign_is_malformed", {{0, "-?\n110\n"}}, 60, 110},
        {"answer_echoed_back",
         {{0, "?\r\norvisto-board " BOARD_FIRMWARE_VERSION "\r\n80\r\n120\r\n"}},
         80,
         120},
        {"answer_cut_short_is_malformed", {{0, "orvisto-board\n110\n"}}, 60, 110},
        {"answer_with_more_is_malformed",
         {{0, "orvisto-board " BOARD_FIRMWARE_VERSION "0\n110\n"}},
         60,
         110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed got = parse(c.bursts);
        EXPECT_EQ(got.pan, c.pan);
        EXPECT_EQ(got.tilt, c.tilt);
    }
}

// To the hundredth, and the whole degree nearest to it, halves up.
TEST(LineParser, FractionLines)
{
    for (const fraction_lines::Case& c : fraction_lines::cases()) {
        SCOPED_TRACE(c.name);
        const Parsed got = parse(timed(c.bursts));
        EXPECT_EQ(got.pan_centi, c.pan_centi);
        EXPECT_EQ(got.tilt_centi, c.tilt_centi);
        // The whole degree must agree with the hundredths: 12999 reads as 130, 3001 as 30.
        EXPECT_EQ(got.pan, nearest_whole_degree(c.pan_centi));
        EXPECT_EQ(got.tilt, nearest_whole_degree(c.tilt_centi));
    }
}

TEST(LineParser, SilenceIsMeasuredAcrossTheClocksWrap)
{
    // The clock starts at 4294967290 and the 20 ms pause takes it past zero to 14; the unsigned
    // difference is still 20. Were the silence missed, 80 would go to tilt and 110 to pan.
    const Parsed got = parse({{0, "70\n"}, {20, "80\n110\n"}}, UINT32_MAX - 5);
    EXPECT_EQ(got.pan, 80);
    EXPECT_EQ(got.tilt, 110);
}

// Wherever the link's write is split, and with any pause under the silence
// in between, the message sets both servos once.
TEST(LineParser, EverySplitPointOfAMessage)
{
    for (const std::string message : {"75\r\n110\r\n", "75\n110\n"}) {
        // Both ends are included, where one of the two bursts is empty, and so is the gap between
        // CR and LF.
        for (std::size_t at = 0; at <= message.size(); ++at) {
            // The longest pause that is not yet a silence; one millisecond more would restart the
            // alternation at pan.
            for (const std::uint32_t pause : {0u, BOARD_SILENCE_MS - 1u}) {
                SCOPED_TRACE(testing::Message() << "split at " << at << " with a pause of " << pause
                                                << " ms in " << testing::PrintToString(message));
                const Parsed got = parse({{0, message.substr(0, at)}, {pause, message.substr(at)}});
                EXPECT_EQ(got.pan, 75);
                EXPECT_EQ(got.tilt, 110);
                // Exactly two results, so a CR parted from its LF does not count as a line of its
                // own.
                EXPECT_EQ(got.ends, (std::vector<board_result>{BOARD_SET, BOARD_SET}));
            }
        }
    }
}

// The answer names the firmware and its version, on one line.
TEST(LineParser, AnswersAQueryWithTheFirmwaresNameAndVersion)
{
    EXPECT_STREQ(board_answer, "orvisto-board " BOARD_FIRMWARE_VERSION "\n");
    const Parsed got =
        parse({{0, "70\r\n?\r\n"}, {0, "orvisto-board " BOARD_FIRMWARE_VERSION "\r\n110\r\n"}});
    // Neither the query nor its echo takes a turn, so the 110 after them still goes to tilt.
    EXPECT_EQ(got.ends, (std::vector<board_result>{BOARD_SET, BOARD_QUERY, BOARD_ECHO, BOARD_SET}));
    EXPECT_EQ(got.pan, 70);
    EXPECT_EQ(got.tilt, 110);
}

TEST(LineParser, ReportsHowEachLineEnded)
{
    // The second newline after x ends an empty line, malformed in its own right. The 200 digits
    // are reported once, when their line ends, not once for each byte too many.
    const Parsed got = parse({{0, "70\nx\n\n"}, {0, std::string(200, '1') + "\n130\r\n"}});
    EXPECT_EQ(got.ends, (std::vector<board_result>{BOARD_SET, BOARD_MALFORMED, BOARD_MALFORMED,
                                                   BOARD_MALFORMED, BOARD_SET}));
}

}  // namespace
