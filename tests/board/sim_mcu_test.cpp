// orvisto-sim --mcu as the user meets it when something is off.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "display.h"
#include "process.h"
#include "run_dir.h"

namespace {

TEST(SimMcu, RefusesASecondBoard)
{
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-sim"), "--mcu", "--board", "/dev/null"}, {}, 10);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--mcu and --board"), std::string::npos) << r.err;
}

// A copy of the program with no board/ folder beside it.
TEST(SimMcu, SaysWhenTheFirmwareIsNotBesideIt)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const std::string program = dir.file("orvisto-sim");
    std::filesystem::copy_file(support::build_path("orvisto-sim"), program);
    const support::ProcessResult r = support::run({program, "--mcu"}, display.options(dir.path()), 20);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.file("board/orvisto-board.elf")), std::string::npos) << r.err;
}

}  // namespace
