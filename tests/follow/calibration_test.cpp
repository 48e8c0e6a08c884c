// The calibration's arithmetic: sign, swap and scale from the target's moves.
#include <gtest/gtest.h>

#include "Follow/calibration.h"

namespace {

// What the camera sees when each servo turns 4 degrees each way from the
// middle, for a mount wired as `w`, a pixel being 0.1 degree.
AxisSweep sweep_of(bool pan, const Wiring& w)
{
    const double px = 4 / 0.1;
    const int sign = pan ? w.pan_sign : w.tilt_sign;
    // Pan moves the target along x unless swapped, and tilt only when swapped; the inequality
    // covers both.
    const bool along_x = pan != w.swapped;
    const double dx = along_x ? sign * px : 0, dy = along_x ? 0 : sign * px;
    // Below the middle first, then above. For the desk's tilt, sign -1, y goes from 280 to 200: 80
    // pixels over 8 degrees, which gives back 0.1.
    return {4, Centroid{320 - dx, 240 - dy}, Centroid{320 + dx, 240 + dy}};
}

TEST(Calibrate, FindsEachWiring)
{
    // All eight combinations, so a swap is also tried with each pair of signs.
    for (bool swapped : {false, true})
        for (int pan_sign : {-1, +1})
            for (int tilt_sign : {-1, +1}) {
                Wiring w;
                w.swapped = swapped, w.pan_sign = pan_sign, w.tilt_sign = tilt_sign;
                const CalibrationResult r = calibrate(sweep_of(true, w), sweep_of(false, w));
                ASSERT_TRUE(r.wiring) << r.error;
                EXPECT_EQ(r.wiring->swapped, swapped);
                EXPECT_EQ(r.wiring->pan_sign, pan_sign);
                EXPECT_EQ(r.wiring->tilt_sign, tilt_sign);
                EXPECT_NEAR(r.wiring->degrees_per_pixel, 0.1, 1e-9);
            }
}

TEST(Calibrate, SaysWhyItFails)
{
    const Wiring desk;
    AxisSweep lost = sweep_of(true, desk);
    // One missing centroid is enough to fail the sweep.
    lost.above.reset();
    AxisSweep still = sweep_of(false, desk);
    // Both ends see the target at the same point, so there is neither a direction nor a scale to
    // work out.
    still.above = still.below;
    // A pan sweep handed in as tilt's: both servos then claim x and none is left for y.
    AxisSweep also_x = sweep_of(true, desk);
    const struct {
        AxisSweep pan, tilt;
        const char* error;
    } cases[] = {
        {lost, sweep_of(false, desk), "the target was lost while turning pan"},
        {sweep_of(true, desk), still, "no movement seen while turning tilt"},
        {sweep_of(true, desk), also_x, "pan and tilt both move the target along x"},
    };
    for (const auto& c : cases) {
        const CalibrationResult r = calibrate(c.pan, c.tilt);
        EXPECT_FALSE(r.wiring);
        EXPECT_EQ(r.error, c.error);
    }
}

}  // namespace
