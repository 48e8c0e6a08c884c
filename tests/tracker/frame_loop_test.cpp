// The frame loop's order of steps, run in-process on recording stand-ins:
// what each iteration asks of the window, the panel, the board, the pauses
// and the sound, press by press.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Code/app/frame_loop.h"
#include "tests/support/run_dir.h"
#include "tests/tracker/loop_fakes.h"

namespace {

// The still camera shows no target: each tracking step sends the angles as
// they stand.
const cv::Mat kNoTarget(480, 640, CV_8UC3, cv::Scalar(90, 60, 30));

class FrameLoop : public testing::Test {
protected:
    void press(int iteration, PanelButton button)
    {
        input.script[iteration].presses.push_back(button_box(button, 640).middle());
    }
    void close_at(int iteration) { input.script[iteration].close = true; }
    void run(int frames = 100)
    {
        PictureCamera camera(log, kNoTarget, frames);
        run_frame_loop({camera, fichier, window, panel, input, motor, pacer, observer}, 640, 480,
                       state);
    }
    // The log of each iteration, from its "take".
    std::vector<Log> iterations() const
    {
        std::vector<Log> split;
        for (const std::string& line : log) {
            if (line.rfind("take ", 0) == 0) split.emplace_back();
            if (!split.empty()) split.back().push_back(line);
        }
        return split;
    }

    Log log;
    LoopState state;
    support::RunDir dir{false};
    FrameFile fichier{dir.file("temp.jpg")};
    RecordingWindow window{log};
    RecordingPanel panel{log};
    ScriptedInput input{log};
    RecordingMotorLink motor{log, &state.tracking};
    RecordingPacer pacer{log};
    RecordingObserver observer{log};
};

struct Scenario {
    const char* name;
    std::vector<std::pair<int, PanelButton>> presses;  // iteration, button
    int close_at;
    std::vector<Log> iterations;  // as logged, each from its "take"
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class FrameLoopOrder : public FrameLoop, public testing::WithParamInterface<Scenario> {};

TEST_P(FrameLoopOrder, RunsEachIterationsStepsInOrder)
{
    const Scenario& s = GetParam();
    for (const auto& [iteration, button] : s.presses) press(iteration, button);
    close_at(s.close_at);
    run();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "start");
    EXPECT_EQ(iterations(), s.iterations);
}

// One iteration's log, written as its steps separated by "; ".
Log steps(const std::string& text)
{
    Log l;
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t to = std::min(text.find("; ", from), text.size());
        l.push_back(text.substr(from, to - from));
        from = to + 2;
    }
    return l;
}

// Iteration n without a press, tracking off.
Log idle(int n)
{
    const std::string i = std::to_string(n);
    return steps("take " + i + "; frame; clear; frame file; panel red; display; done " + i);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FrameLoopOrder,
    testing::Values(
        // The close request ends the loop after one more iteration.
        Scenario{"CloseRunsOneMoreIteration",
                 {},
                 2,
                 {idle(1),
                  steps("take 2; close; frame; clear; frame file; panel red; display; done 2"),
                  idle(3)}},
        // The press's own frame still shows red; the tracking step runs after
        // that iteration's display, and in the closing iteration and the one
        // after it.
        Scenario{"TrackingPressStepsInItsOwnIteration",
                 {{1, PanelButton::tracking}},
                 2,
                 {steps("take 1; frame; clear; frame file; panel red; click; pause 100; display; "
                        "send 100 100 (on); pause 200; done 1"),
                  steps("take 2; close; frame; clear; frame file; panel green; display; "
                        "send 100 100 (on); pause 200; done 2"),
                  steps("take 3; frame; clear; frame file; panel green; display; "
                        "send 100 100 (on); pause 200; done 3")}},
        // The reset is sent once tracking is off, and no step follows it.
        Scenario{"ResetSendsTheRestPositionWithTrackingOff",
                 {{1, PanelButton::tracking}, {2, PanelButton::reset}},
                 2,
                 {steps("take 1; frame; clear; frame file; panel red; click; pause 100; display; "
                        "send 100 100 (on); pause 200; done 1"),
                  steps("take 2; close; frame; clear; frame file; panel green; "
                        "send 60 100 (off); click; pause 100; display; done 2"),
                  idle(3)}},
        // Two presses in one iteration act one an iteration, oldest first;
        // switching tracking off sends nothing.
        Scenario{"QueuedPressesActOneAnIteration",
                 {{1, PanelButton::tracking}, {1, PanelButton::tracking}},
                 1,
                 {steps("take 1; close; frame; clear; frame file; panel red; click; pause 100; "
                        "display; send 100 100 (on); pause 200; done 1"),
                  steps("take 2; frame; clear; frame file; panel green; click; pause 100; "
                        "display; done 2")}},
        // With tracking off a reset still sends, every time.
        Scenario{"ResetWithTrackingOffSendsAgain",
                 {{1, PanelButton::reset}, {2, PanelButton::reset}},
                 2,
                 {steps("take 1; frame; clear; frame file; panel red; send 60 100 (off); click; "
                        "pause 100; display; done 1"),
                  steps("take 2; close; frame; clear; frame file; panel red; send 60 100 (off); "
                        "click; pause 100; display; done 2"),
                  idle(3)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLoop, ResetStoresTheRestPositionAndStopsTracking)
{
    press(1, PanelButton::tracking);
    press(2, PanelButton::reset);
    close_at(2);
    run();
    EXPECT_EQ(state.tracking, 0);
    EXPECT_EQ(state.angle[0], 60.0);
    EXPECT_EQ(state.angle[1], 100.0);
    EXPECT_EQ(motor.bytes, "100\n100\n60\n100\n");
    ASSERT_EQ(observer.reports.size(), 3u);
    EXPECT_EQ(observer.reports[0].tracking, 1);
    EXPECT_EQ(observer.reports[1].tracking, 0);
}

TEST_F(FrameLoop, NothingReachesTheBoardUntilAPress)
{
    close_at(3);
    run();
    EXPECT_EQ(motor.bytes, "");
    EXPECT_EQ(observer.reports.size(), 4u);
    for (const IterationReport& r : observer.reports) {
        EXPECT_EQ(r.tracking, 0);
        EXPECT_EQ(r.angle[0], 100.0);
        EXPECT_EQ(r.angle[1], 100.0);
    }
}

TEST_F(FrameLoop, EndsAtTheFirstFrameThatDoesNotCome)
{
    testing::internal::CaptureStderr();
    run(3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("ERROR: frame is null...: ", 0), 0u) << err;
    const std::vector<Log> ran = iterations();
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[2], idle(3));
    EXPECT_EQ(ran[3], (Log{"take 4", "no frame"}));
}

TEST_F(FrameLoop, EndsWhenTheFrameFileCannotBeReadBack)
{
    window.frame_file_reads = false;
    press(1, PanelButton::reset);
    testing::internal::CaptureStdout();
    run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Erreur chargement image SFML\n");
    EXPECT_EQ(log, steps("start; take 1; frame; clear; frame file unreadable"));
}

TEST_F(FrameLoop, ReportsTheTargetOfEachIteration)
{
    // A yellow square right of and below the middle.
    cv::Mat picture = kNoTarget.clone();
    cv::rectangle(picture, cv::Rect(470, 350, 21, 21), cv::Scalar(0, 255, 255), cv::FILLED);
    PictureCamera camera(log, picture, 100);
    press(1, PanelButton::tracking);
    close_at(1);
    run_frame_loop({camera, fichier, window, panel, input, motor, pacer, observer}, 640, 480,
                   state);
    ASSERT_EQ(observer.reports.size(), 2u);
    for (const IterationReport& r : observer.reports) {
        EXPECT_EQ(r.posX, 480);
        EXPECT_EQ(r.posY, 360);
        EXPECT_EQ(r.width, 640);
        EXPECT_EQ(r.height, 480);
    }
    // Right of the middle lowers pan, below it raises tilt.
    EXPECT_EQ(motor.bytes.substr(0, 7), "99\n100\n");
    // The frame file holds the last frame, marked.
    const cv::Mat written = cv::imread(dir.file("temp.jpg"));
    ASSERT_EQ(written.size(), cv::Size(640, 480));
    EXPECT_GT(written.at<cv::Vec3b>(360, 480)[0], 200) << "blue cross on the target";
    EXPECT_LT(state.angle[0], 100.0);
    EXPECT_GT(state.angle[1], 100.0);
}

}  // namespace
