// orvisto-sim's trace files: this run's, row by row as it goes, whole rows
// only, and said so when they cannot be written.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/sim_run.h"
#include "tests/support/sim_trace.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;

// Killed mid-run, the trace still holds every iteration so far, whole. On
// the stepped clock, whose rows come at the pace of the work alone: a kill
// finds one being written no less often than in real time.
TEST(SimTraceFile, IsWrittenRowByRowAsTheRunGoes)
{
    SimRun run;
    ASSERT_NE(run.start({"--target", "still", "--track"}, stepped_sim()), 0u);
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

// A disk that fills up mid-run: the trace ends with the last row that fit
// whole, and the failure is said once.
TEST(SimTraceFile, AFullDiskLeavesTheTraceEndingWithAWholeRow)
{
    support::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    SimRun run;
    const std::string csv = disk.file("sim-trace.csv");
    // Only the trace on the small disk: the frame file stays in the run folder.
    fs::create_symlink(csv, run.dir.file("sim-trace.csv"));
    ASSERT_NE(run.start({"--target", "still", "--frames", "200"}, stepped_sim()), 0u);
    const support::ProcessResult r = run.sim->wait(60);
    EXPECT_EQ(r.status, 0) << "the tracker's run itself went well";
    const std::string said = "orvisto-sim: cannot write the trace sim-trace.csv";
    ASSERT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, r.err.find(said) + 1), std::string::npos) << r.err;

    const std::string text = support::read_file(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text.substr(text.size()
                                                - std::min<std::size_t>(text.size(), 60));
    const std::vector<TraceLine> rows = read_trace(csv);
    ASSERT_EQ(rows.size() + 1, lines_in(csv)) << "every row whole";
    ASSERT_LT(rows.size(), 200u) << "the disk filled up";
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].iteration, static_cast<int>(i) + 1);
}

// The cells of one column, row by row, as written.
std::vector<std::string> column(const std::string& csv, const std::string& name)
{
    std::istringstream in(support::read_file(csv));
    std::string line;
    std::getline(in, line);
    const std::size_t index = std::count(line.begin(), line.begin() + line.find(name), ',');
    std::vector<std::string> cells;
    while (std::getline(in, line)) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < index; ++i) from = line.find(',', from) + 1;
        cells.push_back(line.substr(from, line.find(',', from) - from));
    }
    return cells;
}

// With --board the angles go to a device the simulator cannot see into:
// the commanded ones are traced as they move, the ones reached left empty.
TEST(SimTraceFile, LeavesTheAnglesReachedEmptyForAnExternalBoard)
{
    support::PtyBoard board;
    SimRun run;
    ASSERT_NE(run.start({"--board", board.path(), "--target", "still", "--track", "--frames", "20"},
                        stepped_sim()),
              0u);
    std::string sent;
    EXPECT_TRUE(support::eventually(
        [&] {
            sent += board.read_for(0.1);
            return !run.sim->running();
        },
        60));
    const support::ProcessResult r = run.sim->wait(10);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string csv = run.dir.file("sim-trace.csv");
    const std::vector<TraceLine> rows = read_trace(csv);
    ASSERT_GE(rows.size(), 20u);
    for (const char* reached : {"pan_actual", "tilt_actual"})
        for (const std::string& cell : column(csv, reached)) EXPECT_EQ(cell, "") << reached;
    const auto moved = [&](int TraceLine::*servo) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const TraceLine& l) { return l.*servo != rows[0].*servo; });
    };
    EXPECT_TRUE(moved(&TraceLine::pan) || moved(&TraceLine::tilt)) << "the tracker steered";
    // The last pair traced is the last the board got.
    const std::string last =
        std::to_string(rows.back().pan) + "\n" + std::to_string(rows.back().tilt) + "\n";
    ASSERT_GE(sent.size(), last.size());
    EXPECT_EQ(sent.substr(sent.size() - last.size()), last);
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
    const support::ProcessResult r = support::run(
        {support::build_path("orvisto-sim"), "--track", "--board", run.dir.file("none/tty")}, o,
        30);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(support::read_file(csv).find("iteration,time_s,posX,posY,pan,tilt,pan_actual,tilt_"
                                           "actual,frame_age_ms,pan_us,tilt_us\n"),
              0u);
    EXPECT_TRUE(read_trace(csv).empty()) << "the step failed in the first iteration";
    EXPECT_FALSE(fs::exists(png));
}

// The folder's entries with their sizes, and the earlier run's files whole.
std::map<std::string, std::string> folder_contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(folder).string();
        contents[name] = e.is_regular_file() ? support::read_file(e.path().string()) : "folder";
    }
    return contents;
}

struct FailedStartup {
    const char* name;
    bool with_assets;
    std::vector<std::string> args;
    bool earlier_run;  // an earlier run's trace and plot are there
    const char* said;  // on standard output or error
};

void PrintTo(const FailedStartup& f, std::ostream* out) { *out << f.name; }

class SimTraceFailedStartup : public testing::TestWithParam<FailedStartup> {};

// A run that never reaches its loop, such as one started from a folder
// without the assets, leaves the folder as it found it: no empty trace, no
// plot of no iterations, and an earlier run's files as they were.
TEST_P(SimTraceFailedStartup, LeavesTheFolderAsItWas)
{
    const FailedStartup& f = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir(f.with_assets);
    if (f.earlier_run) {
        std::ofstream(dir.file("sim-trace.csv")) << "iteration,time_s\n1,0.000\n";
        cv::imwrite(dir.file("sim-trace.png"), cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(7)));
    }
    const std::map<std::string, std::string> before = folder_contents(dir.path());
    std::vector<std::string> argv{support::build_path("orvisto-sim")};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    support::ProcessOptions o = display.options(dir.path());
    o.env.emplace_back("ALSOFT_DRIVERS", "null");
    const support::ProcessResult r = support::run(argv, o, 30);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find(f.said), std::string::npos) << r.out << r.err;
    EXPECT_EQ(folder_contents(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Startups, SimTraceFailedStartup,
    testing::Values(
        FailedStartup{
            "no_assets", false, {"--frames", "3"}, false, "Erreur chargement image SFML\n"},
        FailedStartup{
            "no_camera", true, {"--camera", "missing.avi"}, false, "cannot open the camera source"},
        FailedStartup{"no_camera_after_an_earlier_run",
                      true,
                      {"--camera", "missing.avi"},
                      true,
                      "cannot open the camera source"}),
    [](const testing::TestParamInfo<FailedStartup>& info) { return std::string(info.param.name); });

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
    // What is said, not when: on the stepped clock.
    ASSERT_NE(
        run.start({"--target", "still", "--frames", "3"}, stepped_sim_named_orvisto_sim(run.dir)),
        0u);
    const support::ProcessResult r = run.sim->wait(60);
    EXPECT_EQ(r.status, 0) << "the tracker's run itself went well";
    EXPECT_NE(r.err.find(u.said), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(run.dir.file(u.file)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimTraceUnwritable,
    testing::Values(
        Unwritable{"csv", "sim-trace.csv", "orvisto-sim: cannot write the trace sim-trace.csv"},
        Unwritable{"plot", "sim-trace.png", "orvisto-sim: cannot write the plot sim-trace.png"}),
    [](const testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

}  // namespace
