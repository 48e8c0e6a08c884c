// The simulated camera driver's queue of buffers, on a clock moved by hand.
#include <gtest/gtest.h>

#include "Rig/camera_queue.h"
#include "tests/rig/manual_clock.h"

namespace {

const double kPeriodMs = 1000 / CameraQueue::kFps;

// Captures stand still at pan 70, tilt 80.
void still_pose(SimClock::time_point, double& pan, double& tilt)
{
    pan = 70;
    tilt = 80;
}

TEST(CameraQueue, ASlowReaderGetsTheOldestFramesAndTheNewerOnesAreDropped)
{
    ManualClock clock;
    const SimClock::time_point start = clock.now();
    CameraQueue queue(4, start);
    // 500 ms without a read: 16 captures (0, 33, ..., 500 ms), only the
    // first four find a free buffer.
    clock.advance_ms(500);
    queue.run_until(clock.now(), still_pose);
    EXPECT_EQ(queue.queued(), 4);
    EXPECT_EQ(queue.dropped(), 12);

    Capture c{};
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), 0, 1e-3) << "the oldest, taken 500 ms ago";
    EXPECT_EQ(c.pan, 70);
    EXPECT_EQ(c.tilt, 80);
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), kPeriodMs, 1e-3);

    // The freed buffers fill with the next captures; 533 ms is the first.
    clock.advance_ms(40);
    queue.run_until(clock.now(), still_pose);
    EXPECT_EQ(queue.queued(), 3);
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), 2 * kPeriodMs, 1e-3);
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), 3 * kPeriodMs, 1e-3);
    ASSERT_TRUE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, c.at), 16 * kPeriodMs, 1e-3) << "frames 4 to 15 were dropped";
    EXPECT_FALSE(queue.take_oldest(c));
    EXPECT_NEAR(ms_between(start, queue.next_capture()), 17 * kPeriodMs, 1e-3);
}

TEST(CameraQueue, AReaderAsFastAsTheCameraGetsEveryFrameOnce)
{
    ManualClock clock;
    const SimClock::time_point start = clock.now();
    CameraQueue queue(1, start);
    Capture c{};
    for (int i = 0; i < 90; ++i) {
        queue.run_until(clock.now(), still_pose);
        ASSERT_TRUE(queue.take_oldest(c));
        EXPECT_NEAR(ms_between(start, c.at), i * kPeriodMs, 1e-3);
        EXPECT_FALSE(queue.take_oldest(c));
        clock.sleep_until(queue.next_capture());
    }
    EXPECT_EQ(queue.dropped(), 0);
}

}  // namespace
