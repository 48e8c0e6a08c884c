// orvisto-sim built without the simulated microcontroller: --mcu, with or
// without its own options, is refused in one line before anything starts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

// Runs the built simulator once per argument list and checks its exit status and the full text of
// both output streams.
const std::string kSim = std::string(ORVISTO_BUILD_DIR) + "/orvisto-sim";

struct Refused {
    const char* name;
    std::vector<std::string> args;
};

class SimWithoutBoard : public testing::TestWithParam<Refused> {};

TEST_P(SimWithoutBoard, RefusesTheMcuInOneLine)
{
    std::vector<std::string> argv{kSim};
    for (const std::string& a : GetParam().args) argv.push_back(a);
    const support::ProcessResult r = support::run(argv, {}, 20);
    EXPECT_EQ(r.status, 2);
    // Equality, not a prefix match: a usage text or a second message after this line would fail
    // the test.
    EXPECT_EQ(r.err,
              "orvisto-sim: --mcu needs the simulated microcontroller, which this build leaves "
              "out (ORVISTO_BOARD=OFF); without --mcu the virtual board runs\n");
    EXPECT_EQ(r.out, "");
}

// With --board given first, this refusal must still win over the one for combining --mcu and
// --board. Names become test name suffixes, so keep them unique, using only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, SimWithoutBoard,
    testing::Values(Refused{"mcu", {"--mcu"}},
                    Refused{"mcu_with_boot_wait", {"--mcu", "--boot-wait", "5"}},
                    Refused{"mcu_and_board", {"--board", "/dev/null", "--mcu"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
