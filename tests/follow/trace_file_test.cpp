// The follower's trace rows as the file holds them.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "Follow/trace_file.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

// Late in a long run, a frame's capture time keeps its tenth of a
// millisecond: 17 minutes in, six significant digits would keep 10 ms.
TEST(FollowTraceFile, KeepsTimesToATenthOfAMillisecondInALongRun)
{
    support::RunDir dir(false);
    const std::string path = dir.file("trace.csv");
    {
        TraceFile trace;
        ASSERT_TRUE(trace.open(path));
        trace.row(1030.12345, FrameSeen{480, 240, Follower::Seen{160.25, -0.5}}, Pose{99.5, 100},
                  LineWriter::Message{CentiPose{9800, 10000}, "98\n100\n", 1030.2, 1030.19});
        trace.row(1030.15678, FrameSeen{INT_MIN, INT_MIN, std::nullopt}, Pose{98.25, 100},
                  std::nullopt);
        trace.row(1030.19011, FrameSeen{480, 240, Follower::Seen{3, 1}}, Pose{98.1, 100},
                  LineWriter::Message{CentiPose{9435, 11320}, "94.35\n113.2\n", 1030.3, 1030.29});
    }
    // The angles sent as their lines give them.
    EXPECT_EQ(support::read_file(path),
              "capture_s,dx_px,dy_px,seen,pan_at_capture,tilt_at_capture,sent_pan,sent_tilt\n"
              "1030.1235,160.250,-0.500,1,99.500,100.000,98,100\n"
              "1030.1568,,,0,98.250,100.000,,\n"
              "1030.1901,3.000,1.000,1,98.100,100.000,94.35,113.2\n");
}

}  // namespace
