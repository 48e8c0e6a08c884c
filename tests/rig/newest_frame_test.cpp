// The tracker's newest-frame policy over the simulated camera's queue: after
// any pause the frame read was captured after the pause began.
#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Common/frame_source.h"
#include "Rig/mount.h"
#include "Rig/scene.h"
#include "Rig/target.h"
#include "tests/rig/manual_clock.h"

namespace {

struct Case {
    double pause_ms;  // the reader's pause before each read
    int depth;        // buffers in the camera's queue
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.pause_ms << " ms, depth " << c.depth; }

class NewestFrame : public testing::TestWithParam<Case> {};

// A camera that nobody steers, looking at the still target.
struct StillMount {
    explicit StillMount(int depth)
        : mount(std::make_unique<BlindBoard>("none"), clock, Mount::Settings{depth}),
          camera(
              mount.open_camera(SceneView(make_scene(), Target(Target::Motion::still, kSceneSize))))
    {
    }
    ManualClock clock;
    Mount mount;
    std::unique_ptr<FrameSource> camera;
};

TEST_P(NewestFrame, TheFrameReadWasCapturedAfterThePauseBegan)
{
    const Case c = GetParam();
    StillMount rig(c.depth);
    const std::unique_ptr<FrameSource> camera = newest_frame(std::move(rig.camera));
    cv::Mat frame;
    SimClock::time_point previous{};
    for (int iteration = 0; iteration < 20; ++iteration) {
        const SimClock::time_point pause_began = rig.clock.now();
        rig.clock.advance_ms(c.pause_ms);
        // The loop's one read of the iteration gives one frame, and a new one.
        ASSERT_TRUE(camera->read(frame));
        ASSERT_FALSE(frame.empty());
        EXPECT_GE(camera->captured_at(), pause_began) << "iteration " << iteration;
        EXPECT_GT(camera->captured_at(), previous) << "iteration " << iteration;
        EXPECT_LE(ms_between(camera->captured_at(), rig.clock.now()),
                  1000 / CameraQueue::kFps + 1e-6);
        previous = camera->captured_at();
    }
}

// Without the policy the same reads fall behind after long pauses: what
// the test above guards against.
class AsQueued : public testing::TestWithParam<Case> {};

TEST_P(AsQueued, LongPausesGetOldFrames)
{
    const Case c = GetParam();
    StillMount rig(c.depth);
    cv::Mat frame;
    double before_pause_ms = -1e9, age_ms = 0;
    for (int iteration = 0; iteration < 20; ++iteration) {
        const SimClock::time_point pause_began = rig.clock.now();
        rig.clock.advance_ms(c.pause_ms);
        ASSERT_TRUE(rig.camera->read(frame));
        before_pause_ms =
            std::max(before_pause_ms, ms_between(rig.camera->captured_at(), pause_began));
        age_ms = std::max(age_ms, ms_between(rig.camera->captured_at(), rig.clock.now()));
    }
    EXPECT_GT(age_ms, c.pause_ms - 1000 / CameraQueue::kFps);
    // One buffer holds the capture just after the last read; more hold older ones.
    if (c.depth > 1) {
        EXPECT_GT(before_pause_ms, 0);
    }
}

std::string name(const testing::TestParamInfo<Case>& info)
{
    return std::to_string(static_cast<int>(info.param.pause_ms)) + "ms_depth"
           + std::to_string(info.param.depth);
}

INSTANTIATE_TEST_SUITE_P(PausesAndDepths, NewestFrame,
                         testing::Values(Case{0, 1}, Case{0, 4}, Case{0, 8}, Case{33, 1},
                                         Case{33, 4}, Case{33, 8}, Case{200, 1}, Case{200, 4},
                                         Case{200, 8}, Case{500, 1}, Case{500, 4}, Case{500, 8}),
                         name);
INSTANTIATE_TEST_SUITE_P(LongPausesAndDepths, AsQueued,
                         testing::Values(Case{200, 1}, Case{200, 4}, Case{200, 8}, Case{500, 1},
                                         Case{500, 4}, Case{500, 8}),
                         name);

}  // namespace
