// The motor link in a real run, given a path where no board sits.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

// Say a video file, named by mistake: not one of its bytes may change.
TEST(MotorLinkRun, ARegularFileIsNoBoardAndIsLeftAsItWas)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const std::string board = dir.file("clip.avi");
    std::string video("RIFF\x10\x27\x00\x00"
                      "AVI LIST",
                      16);
    for (int i = 0; i < 4096; ++i) video += static_cast<char>(i * 7);
    std::ofstream(board, std::ios::binary) << video;

    support::ProcessOptions o = display.options(dir.path());
    o.env.emplace_back("ALSOFT_DRIVERS", "null");
    // It tracks from the first iteration; had it taken the file for a board,
    // it would reach the end of its frames with status 0.
    const support::ProcessResult r = support::run(
        {support::build_path("orvisto-sim"), "--track", "--board", board, "--frames", "5"}, o, 60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Erreur ouverture fichier\n");
    EXPECT_NE(r.err.find("fopen failed for " + board + ": No such device\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(support::read_file(board) == video) << "the file was written to";
}

}  // namespace
