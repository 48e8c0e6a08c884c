// Devices that fail the real orvisto-sim: the motor board gone mid-run, a
// camera source that would never open.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "display.h"
#include "process.h"
#include "run_dir.h"

namespace {

// The click sound still plays when the first tracking step finds no board.
// Teardown under a playing sound used to abort in about half of the runs, so
// the run is repeated: each must end the same way.
TEST(RunFailure, MotorBoardGoneEndsEveryRunWithStatusOneAndBothMessages)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const std::string board = dir.file("ttyACM0");
    support::ProcessOptions o = display.options(dir.path());
    o.env.emplace_back("ALSOFT_DRIVERS", "null");
    for (int run = 0; run < 8; ++run) {
        const support::ProcessResult r =
            support::run({support::build_path("orvisto-sim"), "--track", "--board", board}, o, 30);
        ASSERT_EQ(r.status, 1) << "run " << run << '\n' << r.err;
        EXPECT_EQ(r.out, "Erreur ouverture fichier\n");
        EXPECT_NE(r.err.find("fopen failed for " + board + ": No such file or directory\n"),
                  std::string::npos)
            << r.err;
    }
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

}  // namespace
