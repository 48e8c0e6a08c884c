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

}  // namespace
