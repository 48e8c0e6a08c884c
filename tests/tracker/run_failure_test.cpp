// Devices that fail the real orvisto-sim: the motor board gone, a
// camera source that would never open, a frame the library cannot take.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/pty.h"
#include "tests/support/sim_run.h"

namespace {

// The click sound still plays when the first tracking step finds no board.
// Teardown under a playing sound used to abort in about half of the runs, so
// the run is repeated: each must end the same way. The runs go side by side,
// each in a folder of its own.
TEST(RunFailure, MotorBoardGoneEndsEveryRunWithStatusOneAndBothMessages)
{
    support::XvfbDisplay display;
    support::RunDir board_dir(false);
    const std::string board = board_dir.file("ttyACM0");
    std::vector<std::unique_ptr<support::RunDir>> dirs;
    std::vector<support::ProcessOptions> runs;
    for (int run = 0; run < 8; ++run) {
        dirs.push_back(std::make_unique<support::RunDir>());
        runs.push_back(display.options(dirs.back()->path()));
        runs.back().env.emplace_back("ALSOFT_DRIVERS", "null");
    }
    const std::vector<support::ProcessResult> results = support::run_side_by_side(
        {support::build_path("orvisto-sim"), "--track", "--board", board}, runs, 30);
    for (std::size_t run = 0; run < results.size(); ++run) {
        const support::ProcessResult& r = results[run];
        ASSERT_EQ(r.status, 1) << "run " << run << '\n' << r.err;
        EXPECT_EQ(r.out, "Erreur ouverture fichier\n");
        EXPECT_NE(r.err.find("fopen failed for " + board + ": No such file or directory\n"),
                  std::string::npos)
            << r.err;
    }
}

// Unplugged while tracking: the run ends at its next step, and its trace
// holds every iteration that ran to its end, one for each pair sent.
TEST(RunFailure, MotorBoardUnpluggedMidRunLeavesTheTraceUpToThatPoint)
{
    SimRun run;
    support::PtyBoard board;
    std::string sent;
    // Held in a pause while the board goes, so every pair it sent is read.
    ASSERT_TRUE(run.start_tracking_and_hold(board, sent));
    board.unplug();
    run.sim->resume();
    const support::ProcessResult r = run.sim->wait(30);
    EXPECT_EQ(r.status, 1) << r.err;

    const std::string trace = support::read_file(run.dir.file("sim-trace.csv"));
    EXPECT_EQ(trace.rfind("iteration,", 0), 0u) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n') - 1,
              std::count(sent.begin(), sent.end(), '\n') / 2)
        << trace;
}

// A FIFO with no writer would hold the capture's open forever.
TEST(RunFailure, CameraFifoIsACameraThatCannotBeOpened)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const std::string fifo = dir.file("camera.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const support::ProcessResult r = support::run(
        {support::build_path("orvisto-sim"), "--camera", fifo}, display.options(dir.path()), 30);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: capture is NULL \n"), std::string::npos) << r.out;
    EXPECT_TRUE(display.windows_named("Orvisto").empty());
}

struct BadFrame {
    const char* name;
    const char* header;   // of a PPM/PGM file; the pixels follow
    int bytes_per_pixel;  // 0: none follow
};

void PrintTo(const BadFrame& f, std::ostream* os) { *os << f.name; }

class BadFrameRun : public testing::TestWithParam<BadFrame> {};

// The fourth picture of a recording is one the library throws on; the run
// ends there as on a frame that did not come, with the third one on disk.
TEST_P(BadFrameRun, EndsTheLoopLikeAMissingFrame)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    std::filesystem::create_directory(dir.file("frames"));
    const auto write = [&](int i, const std::string& header, int bytes_per_pixel) {
        std::ofstream out(dir.file("frames/00" + std::to_string(i) + ".ppm"), std::ios::binary);
        out << header << std::string(64 * 48 * bytes_per_pixel, '\x50');
    };
    for (int i = 0; i < 6; ++i) write(i, "P6\n64 48\n255\n", 3);
    write(3, GetParam().header, GetParam().bytes_per_pixel);

    support::ProcessOptions o = display.options(dir.path());
    // OpenCV's own reader of image sequences, which decodes with imread.
    o.env.emplace_back("OPENCV_VIDEOIO_PRIORITY_LIST", "CV_IMAGES");
    const support::ProcessResult r = support::run(
        {support::build_path("orvisto-sim"), "--camera", dir.file("frames/%03d.ppm")}, o, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ERROR: frame is null...: "), std::string::npos) << r.err;
    EXPECT_EQ(cv::imread(dir.file("Stock SFML/temp.jpg")).size(), cv::Size(64, 48));
}

INSTANTIATE_TEST_SUITE_P(RunFailure, BadFrameRun,
                         testing::Values(BadFrame{"MorePixelsThanTheDecoderTakes",
                                                  "P6\n100000 100000\n255\n", 0},
                                         BadFrame{"GreyPicture", "P5\n64 48\n255\n", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
