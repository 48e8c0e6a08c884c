// `cmake --install` of this build, and its `orvisto` launcher as a user
// runs it: each program from a run folder of the user's own, and nothing
// written anywhere else.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/display.h"
#include "tests/support/sim_trace.h"
#include "tests/install/user_world.h"

namespace {

namespace fs = std::filesystem;

class InstalledLauncher : public testing::Test {
protected:
    void SetUp() override
    {
        std::string log;
        ASSERT_TRUE(install::install_build(prefix(), log)) << log;
    }

    std::string prefix() const { return prefix_.file("usr"); }

private:
    support::RunDir prefix_{false};
};

struct HeadlessRun {
    const char* name;
    bool own_data_home;
    std::vector<std::string> args;
    bool firmware;  // the board is the firmware on a simulated microcontroller
};

void PrintTo(const HeadlessRun& r, std::ostream* out) { *out << r.name; }

class InstalledLauncherHeadless : public InstalledLauncher,
                                  public testing::WithParamInterface<HeadlessRun> {};

// Twice: the first run makes the run folder, the second finds it made.
TEST_P(InstalledLauncherHeadless, RunsTheSimulatorInTheUsersRunFolder)
{
    const HeadlessRun& c = GetParam();
    const install::User user(c.own_data_home);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const support::ProcessResult r = install::run_launcher(prefix(), user, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        install::expect_simulated_run(prefix(), user, 3);
        if (c.firmware) {
            for (const TraceLine& row : read_trace(user.run_folder() + "/sim-trace.csv"))
                EXPECT_FALSE(std::isnan(row.pan_us)) << "iteration " << row.iteration;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Users, InstalledLauncherHeadless,
    testing::Values(HeadlessRun{"own_data_home", true, {"sim", "--frames", "3"}, false},
                    HeadlessRun{"default_data_home", false, {"sim", "--frames", "3"}, false},
                    HeadlessRun{"firmware_board", true, {"sim", "--mcu", "--track", "--frames", "3"}, true}),
    [](const testing::TestParamInfo<HeadlessRun>& info) { return std::string(info.param.name); });

// The tracker itself, on the emulated webcams' camera 1, shows its frames
// through the frame file in the run folder.
TEST_F(InstalledLauncher, StartsTheTrackerInTheRunFolder)
{
    const install::User user(true);
    support::XvfbDisplay display;
    support::ProcessOptions o = user.options(display.name());
    for (const auto& variable : display.options().env) o.env.push_back(variable);
    const std::string frame_file = user.run_folder() + "/Stock SFML/temp.jpg";

    const install::Snapshot before(prefix(), user);
    support::Process tracker({support::build_path("orvisto-webcam"), "--layout", "laptop", "--",
                              install::launcher(prefix())},
                             o);
    const unsigned long window = display.wait_for_window("Orvisto", 60);
    ASSERT_NE(window, 0u) << tracker.out() << tracker.err();
    EXPECT_TRUE(support::eventually([&] { return !cv::imread(frame_file).empty(); }, 60));
    display.request_close(window);
    const support::ProcessResult r = tracker.wait(60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(cv::imread(frame_file).cols, 640);
    before.expect_only_the_run_folder_changed();
}

// A file the user put in place of a link stays theirs; a link that an
// installation moved elsewhere left dangling is made again.
TEST_F(InstalledLauncher, KeepsTheUsersOwnAssetsAndRenewsDanglingLinks)
{
    const install::User user(true);
    const std::string assets = user.run_folder() + "/Stock SFML";
    fs::create_directories(assets);
    fs::copy_file(prefix() + "/share/orvisto/Stock SFML/button.png", assets + "/button.png");
    fs::create_symlink("/nonexistent/arial.ttf", assets + "/arial.ttf");

    const support::ProcessResult r = install::run_launcher(prefix(), user, {"sim", "--frames", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(assets + "/button.png")));
    EXPECT_EQ(fs::read_symlink(assets + "/arial.ttf"), prefix() + "/share/orvisto/Stock SFML/arial.ttf");
}

// Paths on the command line are the user's, from where they are, although
// the program runs in the run folder.
TEST_F(InstalledLauncher, TakesRelativePathsFromTheUsersFolder)
{
    const install::User user(true);
    fs::create_directory(user.work.file("clip"));
    for (int i = 1; i <= 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip/%04d.png", i);
        cv::imwrite(user.work.file(name), cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 200, 230)));
    }
    const support::ProcessResult r =
        install::run_launcher(prefix(), user, {"sim", "--camera", "clip/%04d.png", "--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<TraceLine> rows = read_trace(user.run_folder() + "/sim-trace.csv");
    ASSERT_EQ(rows.size(), 4u) << r.err;
    EXPECT_TRUE(rows[0].seen) << "the clip's yellow picture";
}

struct Command {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard output or error
};

void PrintTo(const Command& c, std::ostream* out) { *out << c.name; }

class InstalledLauncherCommand : public InstalledLauncher, public testing::WithParamInterface<Command> {};

// Each command reaches its program, which names itself as the user calls
// it; asked for its usage, none makes the run folder.
TEST_P(InstalledLauncherCommand, ReachesItsProgram)
{
    const Command& c = GetParam();
    const install::User user(true);
    // No server there: only usage is asked for.
    const support::ProcessOptions o = user.options(":9999");
    const support::ProcessResult r = install::run_launcher(prefix(), user, c.args, o, 60);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(user.run_folder()));
}

const Command kCommands[] = {
    {"help", {"--help"}, 0, "  sim [ARGS]"},
    {"sim", {"sim", "--help"}, 0, "usage: orvisto sim [--camera SOURCE]"},
    {"tune", {"tune", "--help"}, 0, "usage: orvisto tune [--camera SOURCE | --sim]"},
    {"board_sim", {"board-sim", "--help"}, 0, "usage: orvisto board-sim [--link PATH]"},
    {"view", {"view"}, 1, "usage: orvisto view IMAGE\n"},
#if ORVISTO_HAS_DOCTOR
    {"doctor", {"doctor", "--help"}, 0, "usage: orvisto doctor"},
#endif
    {"unknown", {"track"}, 2, "usage: orvisto [COMMAND [ARGS...]]"},
};

INSTANTIATE_TEST_SUITE_P(Commands, InstalledLauncherCommand, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// flash-board, installed, takes the installed firmware.
TEST_F(InstalledLauncher, FlashBoardWritesTheInstalledFirmware)
{
    const install::User user(true);
    const std::string avrdude = user.tmp.file("bin/avrdude");
    fs::create_directory(user.tmp.file("bin"));
    const std::string said = user.work.file("avrdude-args");
    std::ofstream(avrdude) << "#!/bin/sh\necho \"$@\" > \"" << said << "\"\n";
    chmod(avrdude.c_str(), 0755);
    support::ProcessOptions o = user.options();
    o.env.emplace_back("PATH", user.tmp.file("bin") + ":" + getenv("PATH"));

    const support::ProcessResult r = support::run({install::launcher(prefix()), "flash-board", "/dev/ttyUSB3"}, o, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string hex = prefix() + "/libexec/orvisto/board/orvisto-board.hex";
    EXPECT_EQ(support::read_file(said),
              "-p atmega328p -c arduino -P /dev/ttyUSB3 -b 115200 -D -U flash:w:" + hex + ":i\n");
    EXPECT_EQ(support::read_file(hex), support::read_file(support::build_path("board/orvisto-board.hex")));
}

}  // namespace
