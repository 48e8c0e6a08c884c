// The frame loop as the user sees it, through orvisto-sim under Xvfb.
#include <algorithm>
#include <filesystem>

#include <signal.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/pty.h"
#include "tests/support/sim_run.h"

namespace {

const cv::Vec3b kBlue(255, 0, 0);

// Share of pixels within `tolerance` of `colour` in every channel.
double share_near(const cv::Mat& image, cv::Vec3b colour, int tolerance = 40)
{
    cv::Mat near;
    cv::inRange(image, cv::Scalar(colour) - cv::Scalar::all(tolerance),
                cv::Scalar(colour) + cv::Scalar::all(tolerance), near);
    return static_cast<double>(cv::countNonZero(near)) / near.total();
}

TEST(SimLoop, ShowsTheCameraPictureLeftOfAWhiteStrip)
{
    SimRun run;
    // A still target and no tracking: every frame is the same picture.
    ASSERT_NE(run.start({"--target", "still"}), 0u);
    EXPECT_EQ(run.display.window_size(run.window), cv::Size(940, 480));

    const cv::Mat shot = run.first_display();
    ASSERT_FALSE(shot.empty());
    // Below the buttons the panel's strip is plain white.
    EXPECT_EQ(share_near(shot(cv::Rect(640, 170, 300, 310)), {255, 255, 255}, 0), 1.0);

    run.display.request_close(run.window);
    EXPECT_EQ(run.sim->wait(30).status, 0);
    // Read once the run is over: the file is rewritten every iteration.
    const cv::Mat frame = cv::imread(run.frame_file());
    ASSERT_EQ(frame.size(), cv::Size(640, 480));
    EXPECT_LT(cv::norm(shot(cv::Rect(0, 0, 640, 480)), frame, cv::NORM_L1) / frame.total(), 10.0);
}

TEST(SimLoop, LeavesTheLastAnnotatedFrameWithTheCrossOnTheTarget)
{
    SimRun run;
    // What is drawn, not when: on the stepped clock.
    ASSERT_NE(run.start({"--target", "still", "--frames", "5"}, stepped_sim()), 0u);
    const support::ProcessResult r = run.sim->wait(60);
    ASSERT_EQ(r.status, 0) << r.err;

    const cv::Mat frame = cv::imread(run.frame_file());
    ASSERT_EQ(frame.size(), cv::Size(640, 480));
    // The still target sits 160 px right of and 120 px below the middle.
    const cv::Point target(480, 360);
    for (const cv::Point arm : {cv::Point(0, 0), cv::Point(-18, 0), cv::Point(18, 0),
                                cv::Point(0, -18), cv::Point(0, 18)}) {
        const cv::Mat patch = frame(cv::Rect(target + arm - cv::Point(1, 1), cv::Size(3, 3)));
        EXPECT_GT(share_near(patch, kBlue, 60), 0.5) << arm;
    }
    // No red cross in the middle.
    EXPECT_EQ(share_near(frame(cv::Rect(310, 230, 21, 21)), {0, 0, 255}, 60), 0.0);
    // And the green ring round the middle.
    EXPECT_GT(share_near(frame(cv::Rect(320 + 70, 236, 4, 8)), {0, 255, 0}), 0.5);
}

// Ways to ask the run to end: the window's close button, or a signal.
struct CloseRequest {
    const char* name;
    void (*send)(SimRun& run);
};

void PrintTo(const CloseRequest& c, std::ostream* os) { *os << c.name; }

void signal_main_thread(SimRun& run, int signal) { tgkill(run.sim->pid(), run.sim->pid(), signal); }

class CloseRequestRun : public testing::TestWithParam<CloseRequest> {};

TEST_P(CloseRequestRun, EndsTheRunAfterExactlyOneMoreIteration)
{
    SimRun run;
    support::PtyBoard board;
    std::string before;
    // Held still in a pause while the request reaches it.
    ASSERT_TRUE(run.start_tracking_and_hold(board, before));
    GetParam().send(run);
    run.sim->resume();

    std::string after;
    EXPECT_TRUE(support::eventually(
        [&] {
            after += board.read_now();
            return !run.sim->running();
        },
        30));
    after += board.read_now();
    EXPECT_EQ(run.sim->wait(5).status, 0);
    EXPECT_EQ(cv::imread(run.frame_file()).size(), cv::Size(640, 480));
    // The rest of the iteration that handled it, and one more; nothing at
    // shutdown.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 4) << after;
    // The trace holds every iteration: a header, then a row for each pair.
    const std::string trace = support::read_file(run.dir.file("sim-trace.csv"));
    const std::string sent = before + after;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n') - 1,
              std::count(sent.begin(), sent.end(), '\n') / 2)
        << trace;
}

INSTANTIATE_TEST_SUITE_P(
    SimLoop, CloseRequestRun,
    testing::Values(CloseRequest{"CloseButton",
                                 [](SimRun& run) { run.display.request_close(run.window); }},
                    // Left pending while it is stopped, so it lands in the pause. Sent to
                    // the main thread: one sent to the process may be taken by any of
                    // its threads, later than the pause under load.
                    CloseRequest{"Sigint", [](SimRun& run) { signal_main_thread(run, SIGINT); }},
                    CloseRequest{"Sigterm", [](SimRun& run) { signal_main_thread(run, SIGTERM); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimLoop, EndOfTheCameraStreamEndsTheRun)
{
    SimRun run;
    const cv::Mat picture(240, 320, CV_8UC3, cv::Scalar(90, 60, 30));
    const std::string pattern = write_sequence(run.dir, picture, 5);
    run.start({"--camera", pattern});
    const support::ProcessResult r = run.sim->wait(60);
    EXPECT_EQ(r.status, 0);
    // perror's form: the words, ": " and the system's text.
    const std::size_t at = r.err.find("ERROR: frame is null...: ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::size_t end = r.err.find('\n', at);
    ASSERT_NE(end, std::string::npos) << r.err;
    EXPECT_GT(end, at + 25) << "no system error text";
}

TEST(SimLoop, UnreadableFrameFileEndsTheRun)
{
    SimRun run;
    // Root writes anywhere, but not a file where a folder stands.
    std::filesystem::create_directory(run.frame_file());
    support::Process sim({support::build_path("orvisto-sim"), "--frames", "50"},
                         run.display.options(run.dir.path()));
    const support::ProcessResult r = sim.wait(60);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("Erreur chargement image SFML\n"), 0u) << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(run.frame_file()));
}

}  // namespace
