// orvisto-sim's command line as a user meets it: help, bad values, and a
// camera source that cannot be opened.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/sim_run.h"

namespace {

const std::string kSim = support::build_path("orvisto-sim");

TEST(SimOptions, HelpGoesToStandardOutputAndSucceeds)
{
    const support::ProcessResult r = support::run({kSim, "--help"}, {}, 20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--camera-queue N"), std::string::npos);
    EXPECT_NE(r.out.find("--servo-speed DEG_PER_S"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

struct BadValue {
    const char* name;
    std::vector<std::string> args;
    const char* said;  // how standard error starts
    bool usage;        // whether the usage follows the first line, else it is all
};

void PrintTo(const BadValue& b, std::ostream* out) { *out << b.name; }

class SimBadValue : public testing::TestWithParam<BadValue> {};

// Refused before any window opens, with status 2, in a line that names
// the option; the usage follows for a line of the wrong shape.
TEST_P(SimBadValue, IsRefusedWithAMessage)
{
    const BadValue& bad = GetParam();
    std::vector<std::string> argv{kSim};
    argv.insert(argv.end(), bad.args.begin(), bad.args.end());
    const support::ProcessResult r = support::run(argv, {}, 20);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2);
    // Under its own name, as the other programs' messages are, not its path.
    EXPECT_EQ(r.err.rfind(bad.said, 0), 0u) << r.err;
    const std::size_t after_first = r.err.find('\n') + 1;
    if (bad.usage) {
        EXPECT_EQ(r.err.find("usage: "), after_first) << r.err;
    } else {
        EXPECT_EQ(after_first, r.err.size()) << r.err;
    }
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimBadValue,
    testing::Values(
        BadValue{"frames_beyond_long",
                 {"--frames", "99999999999999999999999"},
                 "orvisto-sim: --frames",
                 false},
        BadValue{"frames_zero", {"--frames", "0"}, "orvisto-sim: --frames", false},
        BadValue{"queue_zero", {"--camera-queue", "0"}, "orvisto-sim: --camera-queue", false},
        BadValue{"queue_too_deep", {"--camera-queue", "65"}, "orvisto-sim: --camera-queue", false},
        BadValue{"speed_zero", {"--servo-speed", "0"}, "orvisto-sim: --servo-speed", false},
        BadValue{
            "speed_not_a_number", {"--servo-speed", "fast"}, "orvisto-sim: --servo-speed", false},
        BadValue{"speed_infinite", {"--servo-speed", "inf"}, "orvisto-sim: --servo-speed", false},
        BadValue{"unknown_option", {"--fast"}, "orvisto-sim: unknown option --fast\n", true},
        BadValue{"value_missing",
                 {"--track", "--camera"},
                 "orvisto-sim: --camera needs a value\n",
                 true}),
    [](const testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// The simulator names the source in its own words, then the loop says it
// has no capture, and the run fails.
TEST(SimOptions, ACameraSourceThatCannotBeOpenedIsNamed)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const std::string source = dir.file("missing/clip.avi");
    support::ProcessOptions o = display.options(dir.path());
    // Both streams into one, to see the order the user sees.
    const support::ProcessResult r =
        support::run({"/bin/sh", "-c", "exec \"$0\" --camera \"$1\" 2>&1", kSim, source}, o, 30);
    EXPECT_EQ(r.status, 1);
    const std::size_t ours =
        r.out.find("orvisto-sim: cannot open the camera source " + source + "\n");
    const std::size_t loops = r.out.find("ERROR: capture is NULL \n");
    ASSERT_NE(ours, std::string::npos) << r.out;
    ASSERT_NE(loops, std::string::npos) << r.out;
    EXPECT_LT(ours, loops);
}

}  // namespace
