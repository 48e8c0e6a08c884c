// orvisto-sim --mcu as the user meets it when something is off: its
// options, a missing firmware, and a machine without the board's udev rule.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Board/servos.h"
#include "tests/board/pulse_for.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/support/sim_run.h"
#include "tests/support/sim_trace.h"

namespace {

const std::string kSim = support::build_path("orvisto-sim");

TEST(SimMcu, RefusesWhatItCannotDo)
{
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--mcu", "--board", "/dev/null"}, "orvisto-sim: --mcu and --board"},
        {{"--mcu", "--boot-wait", "soon"},
         "orvisto-sim: --boot-wait needs a whole number of milliseconds"},
        {{"--mcu", "--boot-wait", "60001"},
         "orvisto-sim: --boot-wait needs a whole number of milliseconds"},
        {{"--boot-wait", "100"},
         "orvisto-sim: --boot-wait is for --mcu: the virtual board never resets"},
        {{"--without-udev-rule"}, "orvisto-sim: --without-udev-rule is for --mcu"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{kSim};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const support::ProcessResult r = support::run(argv, {}, 10);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    }
}

TEST(SimMcu, HelpSaysWhichBoardResets)
{
    const support::ProcessResult r = support::run({kSim, "--help"}, {}, 10);
    EXPECT_EQ(r.status, 0);
    for (const char* said :
         {"--boot-wait MS", "--without-udev-rule", "resets when\n", "never resets"})
        EXPECT_NE(r.out.find(said), std::string::npos) << said << " in\n" << r.out;
}

// The tracker opens and closes the port for each message. On a machine
// without the udev rule each open resets the board, whose bootloader takes
// the message: tracking from the first frame, the mount never leaves its
// power-on pose. With the rule, or a bootloader that waits for nothing, it
// turns. On the stepped clock: the firmware runs its second-long boot waits
// and the tracker's pauses in its compute time alone.
TEST(SimMcu, WithoutTheUdevRuleTheMountStaysAtItsPowerOnPose)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool stays;
    };
    const Case cases[] = {
        {"with_the_rule", {}, false},
        {"without_it", {"--without-udev-rule"}, true},
        {"without_it_and_no_boot_wait", {"--without-udev-rule", "--boot-wait", "0"}, false},
    };
    // The runs side by side, each on a display and in a folder of its own.
    struct Run {
        support::XvfbDisplay display;
        support::RunDir dir;
        std::unique_ptr<support::Process> sim;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::make_unique<Run>());
        Run& run = *runs.back();
        std::vector<std::string> argv{stepped_sim(), "--mcu",    "--track", "--target",
                                      "still",       "--frames", "40"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        run.sim = std::make_unique<support::Process>(argv, run.display.options(run.dir.path()));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const support::ProcessResult r = runs[i]->sim->wait(90);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<TraceLine> rows = read_trace(runs[i]->dir.file("sim-trace.csv"));
        ASSERT_EQ(rows.size(), 41u);
        const auto at_power_on = [](const TraceLine& row) {
            return std::abs(row.pan_us - pulse_for(START_PAN)) <= 2
                   && std::abs(row.tilt_us - pulse_for(START_TILT)) <= 2;
        };
        int at_rest = 0, far_off = 0;
        for (const TraceLine& row : rows) {
            at_rest += at_power_on(row) ? 1 : 0;
            far_off += row.seen && std::hypot(row.dx, row.dy) > 150 ? 1 : 0;
        }
        if (!c.stays) {
            EXPECT_FALSE(at_power_on(rows.back()));
            EXPECT_LT(far_off, 40);
        } else {
            // Each of some forty messages took a reset, and the target stays
            // where the camera first saw it.
            EXPECT_EQ(at_rest, 41);
            EXPECT_EQ(far_off, 41);
        }
    }
}

// A copy of the program with no firmware beside it, then with another
// program's in its place.
TEST(SimMcu, SaysWhenTheFirmwareIsNotBesideIt)
{
    support::XvfbDisplay display;
    support::RunDir dir;
    const std::string program = dir.file("orvisto-sim");
    std::filesystem::copy_file(support::build_path("orvisto-sim"), program);
    const std::string firmware = dir.file("board/orvisto-board.elf");
    const support::ProcessResult missing =
        support::run({program, "--mcu"}, display.options(dir.path()), 20);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(firmware), std::string::npos) << missing.err;

    std::filesystem::create_directory(dir.file("board"));
    std::filesystem::copy_file("/bin/true", firmware);
    const support::ProcessResult other =
        support::run({program, "--mcu"}, display.options(dir.path()), 20);
    EXPECT_EQ(other.status, 1) << strsignal(other.signal);
    EXPECT_EQ(other.err, "orvisto-sim: " + firmware + " is not an AVR firmware\n");
}

}  // namespace
