// Where the doctor looks for the board's udev rule: in every folder that
// udev reads on Debian 12 (systemd 252's own list, and /lib/udev/rules.d,
// which its manual names), and in no other.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Doctor/checks.h"
#include "Doctor/installation.h"
#include "tests/support/run_dir.h"

namespace fs = std::filesystem;

namespace {

// find_udev_rule is given only a root, so this name has to match the one it looks for by itself.
const char kRule[] = "99-orvisto-board.rules";

struct FolderCase {
    const char* folder;
    bool read_by_udev;
};

class UdevRuleFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UdevRuleFolder, CountsTheRuleWhereUdevReadsIt)
{
    const FolderCase& c = GetParam();
    const support::RunDir root(false);
    // The folder begins with a slash, so joining the strings keeps it under the temporary root;
    // the path operator / would take it as absolute and drop the root.
    fs::create_directories(root.path() + c.folder);
    std::ofstream(root.path() + c.folder + "/" + kRule) << "# the board's rule\n";
    // The result leaves the root out: a rule under it in /etc/udev/rules.d comes back as
    // "/etc/udev/rules.d/99-orvisto-board.rules". In a folder udev does not read, the rule counts
    // as absent.
    EXPECT_EQ(find_udev_rule(root.path()),
              c.read_by_udev ? std::string(c.folder) + "/" + kRule : "");
    // Takes the folder as the system names it, without the root.
    EXPECT_EQ(udev_reads(c.folder), c.read_by_udev);
}

INSTANTIATE_TEST_SUITE_P(Folders, UdevRuleFolder,
                         ::testing::Values(FolderCase{"/etc/udev/rules.d", true},
                                           FolderCase{"/run/udev/rules.d", true},
                                           FolderCase{"/usr/local/lib/udev/rules.d", true},
                                           FolderCase{"/usr/lib/udev/rules.d", true},
                                           FolderCase{"/lib/udev/rules.d", true},
                                           FolderCase{"/opt/orvisto/lib/udev/rules.d", false},
                                           FolderCase{"/usr/local/etc/udev/rules.d", false},
                                           FolderCase{"/etc/udev", false}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here, and no
                             // duplicates: "/etc/udev/rules.d" becomes "_etc_udev_rules_d".
                             std::string name = info.param.folder;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(UdevRuleFolder, NoRuleIsNone)
{
    const support::RunDir root(false);
    EXPECT_EQ(find_udev_rule(root.path()), "");
}

}  // namespace
