// orvisto-sim's trace files: this run's, row by row as it goes, and said so
// when they cannot be written.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "sim_run.h"
#include "sim_trace.h"

namespace {

namespace fs = std::filesystem;

// Killed mid-run, the trace still holds every iteration so far, whole.
TEST(SimTraceFile, IsWrittenRowByRowAsTheRunGoes)
{
    SimRun run;
    ASSERT_NE(run.start({"--target", "still", "--track"}), 0u);
    const std::string csv = run.dir.file("sim-trace.csv");
    ASSERT_TRUE(support::eventually([&] { return lines_in(csv) >= 6; }, 30));
    EXPECT_TRUE(run.sim->running());
    kill(run.sim->pid(), SIGKILL);
    run.sim->wait(10);

    const std::string text = support::read_file(csv);
    ASSERT_EQ(text.back(), '\n') << "no row cut in half";
    const std::vector<TraceLine> rows = read_trace(csv);
    ASSERT_EQ(rows.size() + 1, lines_in(csv)) << "every row whole";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].iteration, static_cast<int>(i) + 1);
        EXPECT_TRUE(rows[i].seen);
    }
}

// A run that ends abruptly (here: the motor board cannot be opened) leaves
// no trace of an earlier run behind as if it were its own.
TEST(SimTraceFile, AnEarlierRunsTraceDoesNotSurviveAFailedRun)
{
    SimRun run;
    const std::string csv = run.dir.file("sim-trace.csv"), png = run.dir.file("sim-trace.png");
    {
        std::ofstream(csv) << "iteration,time_s\n1,0.000\n2,0.200\n";
        cv::imwrite(png, cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(7)));
    }
    support::ProcessOptions o = run.display.options(run.dir.path());
    o.env.emplace_back("ALSOFT_DRIVERS", "null");
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-sim"), "--track", "--board", run.dir.file("none/tty")}, o, 30);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(support::read_file(csv).find("iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_actual,frame_age_ms,pan_us,tilt_us\n"), 0u);
    EXPECT_TRUE(read_trace(csv).empty()) << "the step failed in the first iteration";
    EXPECT_FALSE(fs::exists(png));
}

struct Unwritable {
    const char* name;
    const char* file;  // made a folder holding a file, so nothing can replace it
    const char* said;
};

void PrintTo(const Unwritable& u, std::ostream* out) { *out << u.name; }

class SimTraceUnwritable : public testing::TestWithParam<Unwritable> {};

TEST_P(SimTraceUnwritable, IsSaidOnStandardError)
{
    const Unwritable& u = GetParam();
    SimRun run;
    fs::create_directories(run.dir.file(std::string(u.file) + "/keep"));
    ASSERT_NE(run.start({"--target", "still", "--frames", "3"}), 0u);
    const support::ProcessResult r = run.sim->wait(60);
    EXPECT_EQ(r.status, 0) << "the tracker's run itself went well";
    EXPECT_NE(r.err.find(u.said), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(run.dir.file(u.file)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimTraceUnwritable,
    testing::Values(Unwritable{"csv", "sim-trace.csv", "orvisto-sim: cannot write the trace sim-trace.csv"},
                    Unwritable{"plot", "sim-trace.png", "orvisto-sim: cannot write the plot sim-trace.png"}),
    [](const testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

}  // namespace
