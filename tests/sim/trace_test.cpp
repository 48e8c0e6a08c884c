// The run's trace as files on disk.
#include <climits>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "process.h"
#include "run_dir.h"
#include "trace.h"

namespace {

Trace sample()
{
    Trace trace;
    trace.add({1, 0.0, 500, 100, 100, 100});
    trace.add({2, 0.2667, INT_MIN, INT_MIN, 99, 99});
    trace.add({3, 0.5, 321, 241, 99, 100});
    return trace;
}

TEST(Trace, WritesCsvWithHeaderAndGapsForNoTarget)
{
    support::RunDir dir(false);
    ASSERT_TRUE(sample().write_csv(dir.file("sim-trace.csv")));
    EXPECT_EQ(support::read_file(dir.file("sim-trace.csv")),
              "iteration,time_s,posX,posY,pan,tilt\n"
              "1,0.000,500,100,100,100\n"
              "2,0.267,,,99,99\n"
              "3,0.500,321,241,99,100\n");
}

TEST(Trace, WritesAPlotPicture)
{
    support::RunDir dir(false);
    ASSERT_TRUE(sample().write_plot(dir.file("sim-trace.png")));
    const cv::Mat plot = cv::imread(dir.file("sim-trace.png"));
    ASSERT_FALSE(plot.empty());
    EXPECT_GE(plot.cols, 800);
    EXPECT_GE(plot.rows, 600);
    cv::Scalar mean, spread;
    cv::meanStdDev(plot, mean, spread);
    EXPECT_GT(spread[0], 10);  // drawn on, not blank
    // An empty run still gives a picture (axes only).
    EXPECT_TRUE(Trace().write_plot(dir.file("empty.png")));
}

TEST(Trace, ReportsAnUnwritablePlace)
{
    support::RunDir dir(false);
    EXPECT_FALSE(sample().write_csv(dir.file("missing/sim-trace.csv")));
    EXPECT_FALSE(sample().write_plot(dir.file("missing/sim-trace.png")));
}

}  // namespace
