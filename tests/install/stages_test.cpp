// `make test`'s stages, through scripts/run-stages: every stage runs,
// whatever the ones before it gave, and the end says which failed.
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

struct Stages {
    const char* name;
    // Joined to the stage's echo with &&, so "true" lets the echo run while "false" skips it and
    // gives the stage status 1.
    const char* second;  // the middle stage's command
    int status;
    const char* summary;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in a
// failure message, instead of its raw bytes.
void PrintTo(const Stages& s, std::ostream* out) { *out << s.name; }

class RunStages : public testing::TestWithParam<Stages> {};

TEST_P(RunStages, RunsEveryStageThenSaysWhichFailed)
{
    const Stages& s = GetParam();
    support::RunDir dir(false);
    const std::string ran = dir.file("ran");
    // The arguments are name and command pairs. The commands append to one file, so its lines show
    // both which stages ran and in what order.
    const support::ProcessResult r = support::run(
        {ORVISTO_SOURCE_DIR "/scripts/run-stages", "plain", "echo plain >> " + ran, "asan",
         std::string(s.second) + " && echo asan >> " + ran, "no-board", "echo no-board >> " + ran},
        {}, 30);
    EXPECT_EQ(r.status, s.status) << r.out << r.err;
    EXPECT_EQ(support::read_file(ran),
              std::string("plain\n") + (s.status ? "" : "asan\n") + "no-board\n");
    // Cutting at the last such heading leaves out whatever was printed earlier, yet still catches
    // extra text after the summary.
    const std::string tail = r.out.substr(r.out.rfind("=== stages passed:"));
    EXPECT_EQ(tail, s.summary) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunStages,
    testing::Values(Stages{"all_pass", "true", 0, "=== stages passed: plain asan no-board\n"},
                    Stages{"one_fails", "false", 1,
                           "=== stages passed: plain no-board\n=== stages failed: asan\n"}),
    [](const testing::TestParamInfo<Stages>& info) { return std::string(info.param.name); });

}  // namespace
