// What the programs on the host make of the board's answer to "?": which
// versions are Orvisto's, and which of those take fractions of a degree.
#include <string>

#include <gtest/gtest.h>

#include "Board/board_version.h"
#include "Board/host/board_answer.h"

namespace {

TEST(FirmwareAnswer, KnowsEachVersionAndWhatItTakes)
{
    struct Case {
        const char* line;
        FirmwareAnswer answer;
        const char* version;
        bool known, fractions;
    };
    const Case cases[] = {
        {"orvisto-board 4", FirmwareAnswer::ours, "4", true, true},
        {"orvisto-board 3", FirmwareAnswer::other_version, "3", true, false},
        {"orvisto-board 2", FirmwareAnswer::other_version, "2", false, false},
        {"orvisto-board 5", FirmwareAnswer::other_version, "5", false, false},
        {"orvisto-board 4.0", FirmwareAnswer::not_ours, "", false, false},
        {"orvisto-board 04", FirmwareAnswer::not_ours, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string version;
        EXPECT_EQ(read_firmware_answer(c.line, version), c.answer);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(known_firmware_version(version), c.known);
        EXPECT_EQ(takes_fractions(version), c.fractions);
    }
}

// This build's own board is one it knows, and takes fractions.
TEST(FirmwareAnswer, ThisBuildsVersionTakesFractions)
{
    EXPECT_STREQ(expected_firmware_version(), BOARD_FIRMWARE_VERSION);
    EXPECT_TRUE(known_firmware_version(BOARD_FIRMWARE_VERSION));
    EXPECT_TRUE(takes_fractions(BOARD_FIRMWARE_VERSION));
}

// An older version this build knows is named with what it takes; one it
// does not know, with the version this build is for.
TEST(FirmwareAnswer, InWordsAnOlderBoardSaysWhatItTakes)
{
    const struct {
        const char* line;
        std::string words;
    } cases[] = {
        {"orvisto-board 3",
         "the board runs orvisto-board version 3, older than this Orvisto's " BOARD_FIRMWARE_VERSION
         ": it takes whole degrees only"},
        {"orvisto-board 2", "the board runs orvisto-board version 2, and this Orvisto is built for "
                            "version " BOARD_FIRMWARE_VERSION},
        {"orvisto-board " BOARD_FIRMWARE_VERSION,
         "the board runs orvisto-board version " BOARD_FIRMWARE_VERSION},
    };
    for (const auto& c : cases) {
        BoardAnswer answer;
        answer.answered = true;
        answer.line = c.line;
        answer.line_bytes = answer.line.size();
        EXPECT_EQ(answer_in_words(answer, "/dev/ttyACM0"), c.words);
    }
}

}  // namespace
