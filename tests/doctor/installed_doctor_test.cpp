// The doctor of an installed copy names the installed files and commands in
// its advice, not those of the source tree, which its user does not have.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Board/board_version.h"
#include "Doctor/checks.h"
#include "tests/doctor/doctor_output.h"
#include "tests/doctor/hostile_board.h"
#include "tests/install/user_world.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace fs = std::filesystem;

namespace {

using doctor::line_with;

TEST(InstalledDoctor, NamesTheInstalledRuleAndTheLauncher)
{
    const support::RunDir prefix_folder(false), run_folder;
    // Under a prefix whose lib/udev/rules.d udev does not read, as /opt/... is.
    const std::string prefix = fs::canonical(prefix_folder.path()).string();
    std::string log;
    ASSERT_TRUE(install::install_build(prefix, log)) << log;
    const std::string other = std::to_string(std::stoi(BOARD_FIRMWARE_VERSION) + 1);
    const doctor::HostileBoard board("", "orvisto-board " + other + "\n");
    support::ProcessOptions options;
    options.cwd = run_folder.path();
    options.unset = {"DISPLAY"};
    const support::ProcessResult r = support::run(
        {prefix + "/libexec/orvisto/orvisto-doctor", "--board", board.path()}, options, 60);
    doctor::expect_well_formed(r);
    EXPECT_NE(line_with(r.out, "problem",
                        "flash the board with " + prefix
                            + "/bin/orvisto "
                              "flash-board "
                            + board.path()),
              "")
        << r.out << r.err;
    EXPECT_EQ(r.out.find("scripts/"), std::string::npos) << r.out;

    // An older board of ours is brought up to date by the launcher's flash,
    // which writes the installed firmware.
    const std::string older = std::to_string(std::stoi(BOARD_FIRMWARE_VERSION) - 1);
    const doctor::HostileBoard older_board("", "orvisto-board " + older + "\n");
    const support::ProcessResult noted = support::run(
        {prefix + "/libexec/orvisto/orvisto-doctor", "--board", older_board.path()}, options, 60);
    EXPECT_NE(line_with(noted.out, "note",
                        "whole degrees only; flash it with " + prefix + "/bin/orvisto flash-board "
                            + older_board.path()),
              "")
        << noted.out << noted.err;

    // With --follow, the follower's calibration is learnt by the launcher's
    // command.
    const support::RunDir config(false);
    support::ProcessOptions follow_options = options;
    follow_options.env.emplace_back("XDG_CONFIG_HOME", config.path());
    const support::ProcessResult follow = support::run(
        {prefix + "/libexec/orvisto/orvisto-doctor", "--follow", "--board", board.path()},
        follow_options, 60);
    EXPECT_NE(line_with(follow.out, "note",
                        "with the target in view, " + prefix + "/bin/orvisto follow --calibrate"),
              "")
        << follow.out << follow.err;
    EXPECT_EQ(follow.out.find("./orvisto-follow"), std::string::npos) << follow.out;

    if (!find_udev_rule("").empty()) GTEST_SKIP() << "this machine has the board's rule installed";
    const std::string rules = prefix + "/lib/udev/rules.d";
    EXPECT_NE(line_with(r.out, "note",
                        "the udev rule is not installed: this installation put it "
                        "in "
                            + rules
                            + ", which udev does not read; install it "
                              "with: sudo cp "
                            + rules
                            + "/99-orvisto-board.rules "
                              "/etc/udev/rules.d/"),
              "")
        << r.out;
    EXPECT_EQ(r.out.find("Board/"), std::string::npos) << r.out;
}

}  // namespace
