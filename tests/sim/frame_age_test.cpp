// How old the frames are that the tracker acts on, and how the servos turn,
// seen in the trace of real orvisto-sim runs.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Code/app/panel.h"
#include "tests/support/sim_run.h"
#include "tests/support/sim_trace.h"

namespace {

struct Build {
    const char* name;
    std::string program;
    double lowest_ms, highest_ms;  // bounds of the median frame age
    const char* latency_ms = "0";  // the camera's, from capture to queue
};

void PrintTo(const Build& b, std::ostream* out) { *out << b.name; }

class FrameAge : public testing::TestWithParam<Build> {};

// Tracking pauses 200 ms a step while the camera queues four frames.
TEST_P(FrameAge, WhileTrackingWithAFourFrameQueue)
{
    const Build& build = GetParam();
    SimRun run;
    ASSERT_NE(run.start({"--target", "path", "--track", "--camera-queue", "4", "--frames", "30",
                         "--camera-latency", build.latency_ms},
                        build.program),
              0u);
    const support::ProcessResult r = run.sim->wait(60);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TraceLine> rows = read_trace(run.dir.file("sim-trace.csv"));
    ASSERT_GE(rows.size(), 30u);
    const double median = median_frame_age_ms(rows);
    EXPECT_GT(median, build.lowest_ms);
    EXPECT_LT(median, build.highest_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, FrameAge,
    testing::Values(
        // About two frame periods at most.
        Build{"newest_frame", support::build_path("orvisto-sim"), 0, 70},
        // A webcam's delay on top: what the frame-age panel shows on a desk.
        Build{"newest_frame_of_a_webcam", support::build_path("orvisto-sim"), 100, 170, "100"},
        // Without the policy the test sees the fault: several hundred ms.
        Build{"as_queued", ORVISTO_AS_QUEUED_SIM, 300, 5000}),
    [](const testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

class ServoSpeed : public testing::TestWithParam<double> {};

// How late the virtual board may start a turn after the command's write.
constexpr double kBoardDelay = 0.03;

// A reset sends pan from 100 to 60; the trace shows it turning at the speed.
TEST_P(ServoSpeed, AResetTurnsPanAtTheServosSpeed)
{
    const double speed = GetParam();
    SimRun run;
    // Fresh frames, so that the rows follow the turn closely.
    // On the stepped clock: the rows' times are the mount's, whatever the
    // machine's load.
    ASSERT_NE(run.start({"--target", "still", "--servo-speed", std::to_string(speed),
                         "--camera-latency", "0"},
                        stepped_sim()),
              0u);
    ASSERT_FALSE(run.first_display().empty());
    const sf::Vector2i reset_button = button_box(PanelButton::reset, 640).middle();
    run.display.click(run.window, reset_button.x, reset_button.y);
    ASSERT_TRUE(support::eventually(
        [&] { return run.sim->out().find("board: pan 60 tilt 100\n") != std::string::npos; }, 10));
    // Until pan has arrived and stayed for some iterations (it turns from
    // 100, so every row at 60 comes after its arrival).
    const std::string csv = run.dir.file("sim-trace.csv");
    const auto at_rest = [&] {
        const std::vector<TraceLine> rows = read_trace(csv);
        return std::count_if(rows.begin(), rows.end(),
                             [](const TraceLine& r) { return r.pan_actual == 60; });
    };
    ASSERT_TRUE(support::eventually([&] { return at_rest() >= 10; }, 30));
    run.display.request_close(run.window);
    ASSERT_EQ(run.sim->wait(30).status, 0);

    const std::vector<TraceLine> rows = read_trace(csv);
    std::size_t reset = 0;
    while (reset < rows.size() && rows[reset].pan != 60) ++reset;
    ASSERT_GT(reset, 0u);
    ASSERT_LT(reset, rows.size());
    for (std::size_t i = 0; i < reset; ++i)
        EXPECT_EQ(rows[i].pan_actual, 100) << "before the reset";

    std::vector<TraceLine> turning;
    std::size_t arrived = reset;
    for (; arrived < rows.size() && rows[arrived].pan_actual > 60; ++arrived)
        turning.push_back(rows[arrived]);
    ASSERT_LT(arrived, rows.size());
    // The reset was sent after the iteration before it and 100 ms (the
    // panel's pause) before its own row, give or take the board's own
    // delay: it reads the command off a pseudo-terminal on a thread of its
    // own, which a loaded machine may run some milliseconds late.
    double began_after = rows[reset - 1].time_s - 0.003;
    double began_before = rows[reset].time_s - 0.1 + kBoardDelay;
    // How many rows fall inside the turn is the loop's pace: a loaded
    // machine, or a sanitizer's build, may run one iteration in all of it,
    // or none. Those there are lie on one straight line at the speed, which
    // pins down when it began.
    if (!turning.empty()) {
        const TraceLine& first = turning.front();
        const double began = first.time_s - (100 - first.pan_actual) / speed;
        for (const TraceLine& r : turning)
            EXPECT_NEAR(r.pan_actual, 100 - speed * (r.time_s - began), 0.003 * speed)
                << "at " << r.time_s << " s";
        EXPECT_GT(began, began_after);
        EXPECT_LT(began, began_before);
        began_after = began_before = began;
    }
    // It arrives 40 degrees later, and stays. (The trace has times to the
    // millisecond and angles to the hundredth: every bound allows 3 ms.)
    EXPECT_LT(rows[arrived - 1].time_s, began_before + 40 / speed + 0.003);
    EXPECT_GE(rows[arrived].time_s, began_after + 40 / speed - 0.003);
    for (std::size_t i = arrived; i < rows.size(); ++i) EXPECT_EQ(rows[i].pan_actual, 60);
    for (const TraceLine& r : rows) EXPECT_EQ(r.tilt_actual, 100);
}

INSTANTIATE_TEST_SUITE_P(DegreesASecond, ServoSpeed, testing::Values(100.0, 200.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "_deg_per_s";
                         });

}  // namespace
