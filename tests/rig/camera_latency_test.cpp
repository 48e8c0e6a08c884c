// The simulated camera's hand-over delay: a frame reaches the driver's queue
// its latency after its capture, with the pose of its capture, and takes a
// buffer (or is dropped) only then. On a clock moved by hand.
#include <gtest/gtest.h>

#include "Rig/camera_queue.h"
#include "tests/rig/manual_clock.h"

namespace {

const double kPeriodMs = 1000 / CameraQueue::kFps;

TEST(CameraLatency, AFrameArrivesItsLatencyAfterItsCaptureWithThatCapturesPose)
{
    ManualClock clock;
    const SimClock::time_point start = clock.now();
    CameraQueue queue(1, start, seconds(0.1));
    double pan = 100;
    const auto pose = [&](SimClock::time_point at, double& p, double& t) {
        p = pan + ms_between(start, at);  // the pose moves on with time
        t = 90;
    };
    EXPECT_NEAR(ms_between(start, queue.next_arrival()), 100, 1e-3);
    clock.advance_ms(99);
    queue.run_until(clock.now(), pose);
    Capture c{};
    EXPECT_FALSE(queue.take_oldest(c)) << "still on its way";
    EXPECT_NEAR(ms_between(start, queue.next_arrival()), 100, 1e-3);

    clock.advance_ms(1);
    queue.run_until(clock.now(), pose);
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), 0, 1e-3);
    EXPECT_NEAR(c.pan, 100, 1e-3) << "where the servos stood at the capture";
    EXPECT_NEAR(ms_between(start, queue.next_arrival()), kPeriodMs + 100, 1e-3);

    // Unread for 200 ms: the one buffer holds the first frame that arrived;
    // those that arrived while it was full were dropped, not those in flight.
    clock.advance_ms(200);
    queue.run_until(clock.now(), pose);
    EXPECT_EQ(queue.queued(), 1);
    EXPECT_EQ(queue.dropped(), 5);  // captures at 67 ... 200 ms arrived by 300 ms
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), kPeriodMs, 1e-3);
}

}  // namespace
