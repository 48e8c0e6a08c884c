// The run's trace as files on disk.
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "process.h"
#include "run_dir.h"
#include "trace.h"

namespace {

const double kUnknown = std::numeric_limits<double>::quiet_NaN();

const TraceRow kRows[] = {
    {1, 0.0, 500, 100, 100, 100, 100, 100, 21.5},
    {2, 0.2667, INT_MIN, INT_MIN, 99, 99, 99.5, 99.25, kUnknown},
    {3, 0.5, 321, 241, 99, 100, 99, 100, 40, 1563.5, 1574.5},
};

TEST(Trace, WritesEachRowToTheCsvAsItComes)
{
    support::RunDir dir(false);
    const std::string csv = dir.file("sim-trace.csv");
    Trace trace;
    ASSERT_TRUE(trace.start_csv(csv));
    const std::string header = "iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_actual,frame_age_ms,pan_us,tilt_us\n";
    EXPECT_EQ(support::read_file(csv), header);
    ASSERT_TRUE(trace.add(kRows[0]));
    // On disk before the run goes on: a run cut short keeps its rows.
    EXPECT_EQ(support::read_file(csv), header + "1,0.000,500,100,100,100,100.00,100.00,21.5,,\n");
    ASSERT_TRUE(trace.add(kRows[1]));
    ASSERT_TRUE(trace.add(kRows[2]));
    EXPECT_EQ(support::read_file(csv), header +
                                           "1,0.000,500,100,100,100,100.00,100.00,21.5,,\n"
                                           "2,0.267,,,99,99,99.50,99.25,,,\n"
                                           "3,0.500,321,241,99,100,99.00,100.00,40.0,1563.5,1574.5\n");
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

TEST(Trace, WritesAPlotPicture)
{
    support::RunDir dir(false);
    Trace trace;
    for (const TraceRow& r : kRows) trace.add(r);
    ASSERT_TRUE(trace.write_plot(dir.file("sim-trace.png")));
    const cv::Mat plot = cv::imread(dir.file("sim-trace.png"));
    ASSERT_FALSE(plot.empty());
    cv::Scalar mean, spread;
    cv::meanStdDev(plot, mean, spread);
    EXPECT_GT(spread[0], 10);  // drawn on, not blank
    // An empty run still gives a picture (axes only).
    EXPECT_TRUE(Trace().write_plot(dir.file("empty.png")));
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
