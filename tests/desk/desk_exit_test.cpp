// A program that ends right after reading the mount's camera, many times
// over, having released it or while it still streams: the emulation's
// capture ends with the stream, or before exit's teardown, so the program's
// exit is never disturbed (a driver's capture never runs in the user's
// process).
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

constexpr int kRuns = 12;

struct Ending {
    const char* latency_ms;
    bool released;  // else it exits while streaming
};
void PrintTo(const Ending& e, std::ostream* os)
{
    *os << e.latency_ms << " ms, " << (e.released ? "released" : "streaming");
}

class DeskExit : public testing::TestWithParam<Ending> {};

TEST_P(DeskExit, IsNeverDisturbedByACapture)
{
    const Ending e = GetParam();
    std::vector<std::string> argv{support::build_path("orvisto-desk"),
                                  "--board",
                                  "virtual",
                                  "--latency",
                                  e.latency_ms,
                                  "--",
                                  WEBCAM_EXIT_PROBE,
                                  "2",
                                  "3"};
    if (!e.released) argv.push_back("streaming");
    for (int run = 0; run < kRuns; ++run) {
        const support::ProcessResult r = support::run(argv, {}, 60);
        ASSERT_EQ(r.status, 0) << "run " << run << ", signal " << r.signal << ": " << r.err;
        if (!e.released) continue;
        // The capture thread has ended; the worker threads it started stay.
        int reading = 0, released = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "capture threads reading=%d released=%d", &reading,
                              &released),
                  2)
            << r.out;
        ASSERT_EQ(reading - released, 1) << "run " << run << ": " << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, DeskExit,
                         testing::Values(Ending{"0", true}, Ending{"100", true}, Ending{"0", false},
                                         Ending{"100", false}),
                         [](const testing::TestParamInfo<Ending>& p) {
                             return std::string("ms_") + p.param.latency_ms
                                    + (p.param.released ? "_released" : "_streaming");
                         });

}  // namespace
