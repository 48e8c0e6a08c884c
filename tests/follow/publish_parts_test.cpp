// --publish's parts in-process: the command lines a client sends, its lines
// cut up, and the bounded buffer that drops and closes, on a clock the test
// hands in.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Follow/client_buffer.h"
#include "Follow/commands.h"
#include "Follow/line_reader.h"

namespace {

struct CommandCase {
    // Also the last part of the test's name, so it must be unique in the suite and keep to
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string line;
    std::string took;  // the command's kind, or "error: ..." with the error's words
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Flattens a command to one string so that a case can check its kind and its numbers together. The
// casts cut fractions off: a pan of 45.5 reads "look 45".
std::string kind(const Command& c)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The choice has to be made at compile time, since only some alternatives have pan and
            // tilt or x and y. The final else takes every alternative not named above it, so a new
            // kind of command needs its own branch or it would read as "status".
            if constexpr (std::is_same_v<T, LookCommand>)
                return "look " + std::to_string(int(v.pan)) + " " + std::to_string(int(v.tilt));
            else if constexpr (std::is_same_v<T, PickCommand>)
                return "pick " + std::to_string(int(v.x)) + " " + std::to_string(int(v.y));
            else if constexpr (std::is_same_v<T, PauseCommand>)
                return "pause";
            else if constexpr (std::is_same_v<T, ResumeCommand>)
                return "resume";
            else if constexpr (std::is_same_v<T, HomeCommand>)
                return "home";
            else
                return "status";
        },
        c);
}

class CommandParser : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandParser, TakesTheLineOrSaysWhyNot)
{
    const auto parsed = parse_command(GetParam().line);
    // The alternative is tested first because std::get throws on the wrong one. An error gets a
    // prefix that no kind starts with, so a refusal can't pass for a command.
    const std::string took = std::holds_alternative<Command>(parsed)
                                 ? kind(std::get<Command>(parsed))
                                 : "error: " + std::get<BadCommand>(parsed).error;
    EXPECT_EQ(took, GetParam().took);
}

// Both ends of the angle range are accepted, 30 and 130, while 29.9 and 131 are not. A nan is
// refused as no angle at all, not as one out of range. The overlong line is 10 characters and 250
// blanks, 260 in all: blanks at the end are otherwise harmless, so it is the length alone that
// refuses it.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandParser,
    testing::Values(
        CommandCase{"pause", "pause", "pause"}, CommandCase{"resume", "resume", "resume"},
        CommandCase{"home", "home", "home"}, CommandCase{"status", "status", "status"},
        CommandCase{"look", "look 60 120", "look 60 120"},
        CommandCase{"look_at_the_ends", "look 30 130", "look 30 130"},
        CommandCase{"spaced_with_a_return", "  look\t45.5  90 \r", "look 45 90"},
        CommandCase{"pick", "pick 320 240", "pick 320 240"},
        CommandCase{"look_below", "look 29.9 100",
                    "error: look takes angles from 30 to 130 degrees"},
        CommandCase{"look_above", "look 100 131",
                    "error: look takes angles from 30 to 130 degrees"},
        CommandCase{"look_one_angle", "look 100", "error: look takes PAN TILT in degrees"},
        CommandCase{"look_words", "look left up", "error: look takes PAN TILT in degrees"},
        CommandCase{"look_nan", "look nan 100", "error: look takes PAN TILT in degrees"},
        CommandCase{"look_three", "look 100 100 100", "error: look takes PAN TILT in degrees"},
        CommandCase{"pick_one", "pick 3", "error: pick takes X Y in pixels"},
        CommandCase{"pause_more", "pause now", "error: pause takes nothing after it"},
        CommandCase{"unknown", "jump", "error: unknown command \"jump\""},
        CommandCase{"capitals", "PAUSE", "error: unknown command \"PAUSE\""},
        CommandCase{"empty", "", "error: empty line"},
        CommandCase{"too_long", "look 60 60" + std::string(250, ' '),
                    "error: line too long (over 256 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLines, AnOverlongLineIsOneBadLineAndTheNextIsRead)
{
    LineReader reader(kMaxCommandLine);
    const std::string flood(1000, 'x');
    // The line arrives in three pieces with no newline, so nothing can be handed out yet, not even
    // the verdict that it is too long.
    for (int i = 0; i < 3; ++i) reader.add(flood.data(), flood.size());
    EXPECT_FALSE(reader.next());
    // One read ends the flood, holds a whole command and starts another: the reader must find its
    // place again at the newline and keep "pau" back.
    const std::string rest = "x\nstatus\npau";
    reader.add(rest.data(), rest.size());
    const auto first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->too_long);
    const auto second = reader.next();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->too_long);
    EXPECT_EQ(second->text, "status");
    EXPECT_FALSE(reader.next()) << "a line without its newline yet";
}

// A client's buffer over a run: at each step a line of `bytes` at `t`, the
// socket then taking `taken` bytes; whether the line was held, the count
// dropped and whether the client is to be closed.
struct Step {
    double t;
    std::size_t bytes, taken;
    bool held;
    // The total since the start, not this step's own: it stays at 1 when a later line is held.
    long dropped;
    bool far_behind;
};
struct BufferCase {
    const char* name;
    // Run in order on one buffer, each step starting from the bytes the earlier ones left pending.
    std::vector<Step> steps;
};
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class ClientBufferRules : public testing::TestWithParam<BufferCase> {};

TEST_P(ClientBufferRules, DropsWhatDoesNotFitAndClosesAClientFarBehind)
{
    // Room for 100 bytes; a client is far behind after more than 2 seconds of refusals or more
    // than 3 refusals in a row.
    ClientBuffer buffer({100, 2, 3});
    for (const Step& s : GetParam().steps) {
        EXPECT_EQ(buffer.offer(std::string(s.bytes, 'x'), s.t), s.held) << "at " << s.t;
        // The socket can't take more than is pending. It takes its bytes after the offer, so room
        // made in a step only helps the next step's line.
        buffer.taken(std::min(s.taken, buffer.pending().size()));
        EXPECT_EQ(buffer.dropped(), s.dropped) << "at " << s.t;
        EXPECT_EQ(buffer.far_behind(s.t), s.far_behind) << "at " << s.t;
    }
}

// Each limit must be passed, not just reached. 60 bytes and 40 fill the buffer exactly and are
// held. In the two-second run the clock starts at the first refusal, 0.5, not when the buffer
// filled at 0: at 2.5 exactly 2 seconds have gone and the client stays, at 2.6 it is closed, on
// its third refusal, which the count alone would allow. In the last run only 0.3 seconds pass, and
// the fourth refusal closes it. A line held in between ends the run of refusals, so the reader
// that catches up is still kept at 5.
INSTANTIATE_TEST_SUITE_P(
    Runs, ClientBufferRules,
    testing::Values(BufferCase{"a_reader_keeps_up",
                               {{0, 60, 60, true, 0, false}, {1, 60, 60, true, 0, false}}},
                    BufferCase{"a_line_that_does_not_fit_is_dropped_and_counted",
                               {{0, 60, 0, true, 0, false},
                                {0.1, 60, 0, false, 1, false},
                                {0.2, 40, 0, true, 1, false}}},
                    BufferCase{"a_reader_that_catches_up_is_kept",
                               {{0, 100, 0, true, 0, false},
                                {1.9, 10, 100, false, 1, false},
                                {2.5, 10, 0, true, 1, false},
                                {5, 10, 0, true, 1, false}}},
                    BufferCase{"full_for_over_two_seconds_closes",
                               {{0, 100, 0, true, 0, false},
                                {0.5, 10, 0, false, 1, false},
                                {2.5, 10, 0, false, 2, false},
                                {2.6, 10, 0, false, 3, true}}},
                    BufferCase{"too_many_in_a_row_closes",
                               {{0, 100, 0, true, 0, false},
                                {0.1, 10, 0, false, 1, false},
                                {0.2, 10, 0, false, 2, false},
                                {0.3, 10, 0, false, 3, false},
                                {0.4, 10, 0, false, 4, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
