// The whole loop closed: orvisto-sim's tracker steering its simulated mount,
// switched on and reset with real clicks, on the stepped clock: the
// firmware's board runs as the clock is stepped.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Code/app/panel.h"
#include "Rig/pan_tilt_camera.h"
#include "Rig/scene.h"
#include "Rig/target.h"
#include "tests/support/sim_run.h"
#include "tests/support/sim_trace.h"

namespace {

int pairs_printed(const std::string& out)
{
    int n = 0;
    for (std::size_t at = out.find("board: "); at != std::string::npos;
         at = out.find("board: ", at + 1))
        ++n;
    return n;
}

// The mount's board: the virtual one, or the firmware on its simulated
// microcontroller.
struct Board {
    const char* name;
    std::vector<std::string> args;
    bool pulses;  // the trace records the pulse widths
    std::string program;
};

class ClosedLoop : public testing::TestWithParam<Board> {};

TEST_P(ClosedLoop, StillTargetIsBroughtIntoTheRingAndResetTurnsTheViewToRest)
{
#ifndef ORVISTO_HAVE_BOARD
    if (GetParam().pulses) GTEST_SKIP() << "built without the board (ORVISTO_BOARD=OFF): no --mcu";
#endif
    SimRun run;
    std::vector<std::string> args{"--target", "still"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ASSERT_NE(run.start(args, GetParam().program), 0u);
    ASSERT_FALSE(run.first_display().empty());
    const sf::Vector2i tracking = button_box(PanelButton::tracking, 640).middle();
    const sf::Vector2i reset = button_box(PanelButton::reset, 640).middle();
    run.display.click(run.window, tracking.x, tracking.y);
    // Some 16 s of tracking at five steps a second.
    const std::string csv = run.dir.file("sim-trace.csv");
    ASSERT_TRUE(support::eventually([&] { return lines_in(csv) > 80; }, 60));
    run.display.click(run.window, reset.x, reset.y);
    ASSERT_TRUE(support::eventually(
        [&] { return run.sim->out().find("board: pan 60 tilt 100\n") != std::string::npos; }, 10));
    const int after_reset = pairs_printed(run.sim->out());
    // Some iterations at rest, then close.
    const std::size_t rows_at_reset = lines_in(csv);
    ASSERT_TRUE(support::eventually([&] { return lines_in(csv) >= rows_at_reset + 10; }, 30));
    run.display.request_close(run.window);
    ASSERT_EQ(run.sim->wait(30).status, 0);
    EXPECT_EQ(pairs_printed(run.sim->out()), after_reset) << "the reset stopped tracking";

    std::vector<TraceLine> rows = read_trace(csv);
    // Both boards power on where the tracker's angles start, so the first
    // row already shows the mount where the tracker believes it is.
    ASSERT_GT(rows.size(), 80u);
    const double rayon = 72;
    const auto distance = [](const TraceLine& r) { return std::hypot(r.dx, r.dy); };

    // Starts about 200 px off centre, outside the ring.
    ASSERT_TRUE(rows.front().seen);
    EXPECT_NEAR(distance(rows.front()), 200, 10);
    // While tracking the offset only shrinks (a pixel of noise aside),
    // reaches the ring and stays inside.
    std::size_t last_tracked = 0;
    while (last_tracked + 1 < rows.size() && rows[last_tracked + 1].pan != 60) ++last_tracked;
    ASSERT_GT(last_tracked, 70u);
    // Nor does it overshoot past the centre by more than the ring's radius.
    const auto overshoot = [](double offset, double start) {
        return offset * start < 0 ? std::abs(offset) : 0;
    };
    for (std::size_t i = 1; i <= last_tracked; ++i) {
        ASSERT_TRUE(rows[i].seen) << "iteration " << rows[i].iteration;
        EXPECT_LE(distance(rows[i]), distance(rows[i - 1]) + 1.5)
            << "iteration " << rows[i].iteration;
        EXPECT_LE(overshoot(rows[i].dx, rows.front().dx), rayon)
            << "iteration " << rows[i].iteration;
        EXPECT_LE(overshoot(rows[i].dy, rows.front().dy), rayon)
            << "iteration " << rows[i].iteration;
    }
    std::size_t inside_from = last_tracked;
    while (inside_from > 0 && distance(rows[inside_from - 1]) < rayon) --inside_from;
    EXPECT_LT(inside_from + 10, last_tracked) << "inside the ring for the last ten steps at least";

    // At rest the view is where pan 60, tilt 100 looks.
    const TraceLine& last = rows.back();
    EXPECT_EQ(last.pan, 60);
    EXPECT_EQ(last.tilt, 100);
    if (GetParam().pulses) {
        EXPECT_NEAR(last.pan_us, 1162, 2);
        EXPECT_NEAR(last.tilt_us, 1575, 2);
    } else {
        EXPECT_TRUE(std::isnan(last.pan_us) && std::isnan(last.tilt_us));
    }
    const PanTiltCamera camera(kSceneSize);
    const cv::Point2d expected =
        camera.project(Target(Target::Motion::still, kSceneSize).position(0), 60, 100);
    ASSERT_TRUE(last.seen);
    EXPECT_NEAR(last.dx + 320, expected.x, 3);
    EXPECT_NEAR(last.dy + 240, expected.y, 3);
}

INSTANTIATE_TEST_SUITE_P(Boards, ClosedLoop,
                         testing::Values(Board{"virtual_board", {}, false, stepped_sim()},
                                         Board{"mcu", {"--mcu"}, true, stepped_sim()}),
                         [](const testing::TestParamInfo<Board>& info) { return info.param.name; });

// The default moving target: the mount turns until it sits in the ring,
// then follows it there, with no servo at the end of its range.
TEST(ClosedLoopPath, MovingTargetStaysInTheRingOnceReached)
{
    SimRun run;
    ASSERT_NE(run.start({"--track", "--frames", "500"}, stepped_sim()), 0u);
    const support::ProcessResult r = run.sim->wait(280);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TraceLine> rows = read_trace(run.dir.file("sim-trace.csv"));
    ASSERT_EQ(rows.size(), 501u);

    const double rayon = 72;
    const auto inside = [&](const TraceLine& row) {
        return row.seen && std::hypot(row.dx, row.dy) < rayon;
    };
    const auto first = std::find_if(rows.begin(), rows.end(), inside);
    ASSERT_NE(first, rows.end()) << "never in the ring";
    EXPECT_GT(first - rows.begin(), 0) << "starts outside the ring";
    EXPECT_LT(first - rows.begin(), 150) << "reached within some 30 s";
    const long in_ring = std::count_if(first, rows.end(), inside);
    const long after = rows.end() - first;
    EXPECT_GE(in_ring, 0.8 * after) << in_ring << " of " << after << " iterations in the ring";
    for (const TraceLine& row : rows) {
        EXPECT_TRUE(row.pan > 30 && row.pan < 130 && row.tilt > 30 && row.tilt < 130)
            << "iteration " << row.iteration << " at pan " << row.pan << " tilt " << row.tilt;
    }
}

}  // namespace
