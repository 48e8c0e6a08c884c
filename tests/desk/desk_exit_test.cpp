// A program that releases the mount's camera and returns from main at once,
// many times over: the emulation's capture ends with the stream, so the
// program's exit is never disturbed (a driver's capture never runs in the
// user's process).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

constexpr int kRuns = 12;

class DeskExit : public testing::TestWithParam<const char*> {};

TEST_P(DeskExit, NoCaptureOutlivesTheStream)
{
    const std::vector<std::string> argv{support::build_path("orvisto-desk"), "--board", "virtual", "--latency",
                                        GetParam(), "--", WEBCAM_EXIT_PROBE, "2", "3"};
    for (int run = 0; run < kRuns; ++run) {
        const support::ProcessResult r = support::run(argv, {}, 60);
        ASSERT_EQ(r.status, 0) << "run " << run << ", signal " << r.signal << ": " << r.err;
        // The capture thread has ended; the worker threads it started stay.
        int reading = 0, released = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "capture threads reading=%d released=%d", &reading, &released), 2) << r.out;
        ASSERT_EQ(reading - released, 1) << "run " << run << ": " << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Latency, DeskExit, testing::Values("0", "100"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string("ms_") + p.param; });

}  // namespace
