// The run's trace as files on disk.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Sim/trace.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/support/small_disk.h"

namespace {

const double kUnknown = std::numeric_limits<double>::quiet_NaN();

const TraceRow kRows[] = {
    {1, 0.0, 500, 100, 100, 100, 100, 100, 21.5},
    {2, 0.2667, INT_MIN, INT_MIN, 99, 99, 99.5, 99.25, kUnknown},
    {3, 0.5, 321, 241, 99, 100, 99, 100, 40, 1563.5, 1574.5},
    {4, 0.75, 300, 200, 97, 102, kUnknown, kUnknown, 30},  // servos not seen
};

// The series' inks, as the plot's legend shows them.
const cv::Vec3b kXInk(200, 100, 0), kYInk(0, 120, 235), kPanInk(120, 200, 120),
    kTiltInk(215, 150, 215), kCommandInk(20, 20, 20), kAgeInk(40, 40, 200);

// The plot's three panels, top to bottom, as write_plot draws them: each a
// box of dark lines.
struct Box {
    int top, bottom, left, right;
    // Where value v of a panel running from lo (bottom) to hi (top) sits.
    int row(double v, double lo, double hi) const
    {
        return cvRound(bottom - (v - lo) / (hi - lo) * (bottom - top));
    }
    int column(double t, double t_end) const { return cvRound(left + t / t_end * (right - left)); }
};

bool dark(const cv::Vec3b& p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; }

// Found down the first column that holds long dark runs: the boxes' left sides.
std::vector<Box> panels(const cv::Mat& plot)
{
    for (int x = 0; x < plot.cols; ++x) {
        std::vector<Box> found;
        int run = 0;
        for (int y = 0; y <= plot.rows; ++y) {
            if (y < plot.rows && dark(plot.at<cv::Vec3b>(y, x))) {
                ++run;
                continue;
            }
            if (run >= 100) found.push_back({y - run, y - 1, x, x});
            run = 0;
        }
        for (Box& b : found) {
            // The time axis' first tick hangs below the box's corner.
            while (b.bottom > b.top && !dark(plot.at<cv::Vec3b>(b.bottom, x + 1))) --b.bottom;
            while (b.right + 1 < plot.cols && dark(plot.at<cv::Vec3b>(b.top, b.right + 1)))
                ++b.right;
        }
        if (!found.empty()) return found;
    }
    return {};
}

// Whether ink of this colour lies within `near` px of row y in column x.
bool inked(const cv::Mat& plot, int x, int y, cv::Vec3b ink, int near = 3)
{
    for (int dy = -near; dy <= near; ++dy) {
        const cv::Vec3b p = plot.at<cv::Vec3b>(y + dy, x);
        if (std::abs(p[0] - ink[0]) < 40 && std::abs(p[1] - ink[1]) < 40
            && std::abs(p[2] - ink[2]) < 40)
            return true;
    }
    return false;
}

TEST(Trace, WritesEachRowToTheCsvAsItComes)
{
    support::RunDir dir(false);
    const std::string csv = dir.file("sim-trace.csv");
    Trace trace;
    ASSERT_TRUE(trace.start_csv(csv));
    const std::string header =
        "iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_actual,frame_age_ms,pan_us,tilt_us\n";
    EXPECT_EQ(support::read_file(csv), header);
    ASSERT_TRUE(trace.add(kRows[0]));
    // On disk before the run goes on: a run cut short keeps its rows.
    EXPECT_EQ(support::read_file(csv), header + "1,0.000,500,100,100,100,100.00,100.00,21.5,,\n");
    ASSERT_TRUE(trace.add(kRows[1]));
    ASSERT_TRUE(trace.add(kRows[2]));
    EXPECT_EQ(support::read_file(csv),
              header
                  + "1,0.000,500,100,100,100,100.00,100.00,21.5,,\n"
                    "2,0.267,,,99,99,99.50,99.25,,,\n"
                    "3,0.500,321,241,99,100,99.00,100.00,40.0,1563.5,1574.5\n");
    ASSERT_TRUE(trace.add(kRows[3]));
    const std::string text = support::read_file(csv);
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
              "4,0.750,300,200,97,102,,,30.0,,\n");
}

// On a disk that fills up, the CSV holds every row that was taken, each
// whole, and nothing of the first one that did not fit.
TEST(Trace, AFullDiskLeavesOnlyWholeRows)
{
    support::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string csv = disk.file("sim-trace.csv");
    Trace trace;
    ASSERT_TRUE(trace.start_csv(csv));
    int taken = 0;
    while (taken < 1000
           && trace.add({taken + 1, taken / 30.0, 543, 210, 60, 100, 60.25, 99.75, 33.3}))
        ++taken;
    ASSERT_LT(taken, 1000) << "the disk filled up";
    EXPECT_FALSE(trace.add(kRows[0])) << "the CSV stays given up";

    const std::string text = support::read_file(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text.substr(text.size()
                                                - std::min<std::size_t>(text.size(), 60));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), taken + 1)
        << "the header and each row taken";
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(last, text.find(',', last) - last), std::to_string(taken));
}

TEST(Trace, StartingReplacesAnEarlierFile)
{
    support::RunDir dir(false);
    const std::string csv = dir.file("sim-trace.csv");
    {
        Trace earlier;
        ASSERT_TRUE(earlier.start_csv(csv));
        for (const TraceRow& r : kRows) earlier.add(r);
    }
    Trace trace;
    ASSERT_TRUE(trace.start_csv(csv));
    EXPECT_EQ(support::read_file(csv).find('\n') + 1, support::read_file(csv).size());
}

TEST(Trace, PlotsEachSeriesWhereItsDataPutsIt)
{
    // Ten rows 0.2 s apart; the target 160 px right of and 120 px above the
    // centre, lost at 1.4 s; pan told 50 and standing at 45, tilt told 115
    // and standing at 110; frames 40 ms old.
    Trace trace;
    for (int i = 1; i <= 10; ++i) {
        const bool lost = i == 7;
        trace.add({i, 0.2 * i, lost ? INT_MIN : 480, lost ? INT_MIN : 120, 50, 115, 45, 110, 40});
    }
    support::RunDir dir(false);
    ASSERT_TRUE(trace.write_plot(dir.file("sim-trace.png")));
    const cv::Mat plot = cv::imread(dir.file("sim-trace.png"));
    ASSERT_FALSE(plot.empty());
    const std::vector<Box> boxes = panels(plot);
    ASSERT_EQ(boxes.size(), 3u) << "offsets, angles, frame age";
    const Box &offsets = boxes[0], &angles = boxes[1], &ages = boxes[2];
    const double t_end = 2.0;

    const struct {
        const char* name;
        const Box& box;
        double lo, hi, value;
        cv::Vec3b ink;
    } series[] = {
        {"x offset", offsets, -320, 320, 160, kXInk},
        {"y offset", offsets, -320, 320, -120, kYInk},
        {"pan", angles, 30, 130, 45, kPanInk},
        {"tilt", angles, 30, 130, 110, kTiltInk},
        {"pan commanded", angles, 30, 130, 50, kCommandInk},
        {"tilt commanded", angles, 30, 130, 115, kCommandInk},
        {"frame age", ages, 0, 100, 40, kAgeInk},
    };
    for (const auto& s : series) {
        const int x = s.box.column(0.5, t_end);
        EXPECT_TRUE(inked(plot, x, s.box.row(s.value, s.lo, s.hi), s.ink)) << s.name;
        // Not where the value's mirror image would be.
        EXPECT_FALSE(inked(plot, x, s.box.row(s.lo + s.hi - s.value, s.lo, s.hi), s.ink)) << s.name;
    }
    // No line through the lost target.
    const int lost = offsets.column(1.3, t_end);
    EXPECT_FALSE(inked(plot, lost, offsets.row(160, -320, 320), kXInk));
    EXPECT_FALSE(inked(plot, lost, offsets.row(-120, -320, 320), kYInk));
}

// A board the simulator cannot see into: the angles it was told, each in
// its servo's colour, and nothing for where the servos stood.
TEST(Trace, PlotsOnlyTheCommandedAnglesOfServosItCannotSee)
{
    Trace trace;
    for (int i = 1; i <= 10; ++i)
        trace.add({i, 0.2 * i, 480, 120, 50, 115, kUnknown, kUnknown, 40});
    support::RunDir dir(false);
    ASSERT_TRUE(trace.write_plot(dir.file("sim-trace.png")));
    const cv::Mat plot = cv::imread(dir.file("sim-trace.png"));
    const std::vector<Box> boxes = panels(plot);
    ASSERT_EQ(boxes.size(), 3u);
    const Box& angles = boxes[1];
    const int x = angles.column(0.5, 2.0);
    const struct {
        const char* name;
        double value;
        cv::Vec3b ink;
    } series[] = {{"pan", 50, kPanInk}, {"tilt", 115, kTiltInk}};
    for (const auto& s : series) {
        const int at = angles.row(s.value, 30, 130);
        EXPECT_TRUE(inked(plot, x, at, s.ink)) << s.name;
        EXPECT_FALSE(inked(plot, x, at, kCommandInk)) << s.name;
        // Nowhere else in the panel: no angle reached, wherever it would be drawn.
        for (int y = angles.top + 1; y < angles.bottom; ++y)
            if (std::abs(y - at) > 2) {
                EXPECT_FALSE(inked(plot, x, y, s.ink, 0)) << s.name << " at row " << y;
            }
    }
}

TEST(Trace, AnEmptyRunStillGivesAPlot)
{
    support::RunDir dir(false);
    ASSERT_TRUE(Trace().write_plot(dir.file("empty.png")));
    EXPECT_EQ(panels(cv::imread(dir.file("empty.png"))).size(), 3u);
}

TEST(Trace, ReportsAnUnwritablePlace)
{
    support::RunDir dir(false);
    Trace trace;
    EXPECT_FALSE(trace.start_csv(dir.file("missing/sim-trace.csv")));
    EXPECT_FALSE(trace.add(kRows[0]));
    EXPECT_FALSE(trace.write_plot(dir.file("missing/sim-trace.png")));
}

}  // namespace
