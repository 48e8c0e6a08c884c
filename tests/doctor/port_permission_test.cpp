// Why a user may not open the board's port, for users whose groups differ
// from the port's in the ways they meet. Runs the doctor as `nobody`, which
// takes root to set up.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/doctor/doctor_output.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace fs = std::filesystem;

namespace {

using doctor::line_with;

// nobody's session in the port's group (as after `newgrp` or `sg`), on a
// port whose mode lets the group neither read nor write: the mode is what
// is wrong, and logging in again would change nothing.
TEST(DoctorAsAUserInThePortsGroup, SaysThePortsModeIsWrong)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the doctor as another user";
    const passwd* const nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const gid_t group = nobody->pw_gid;
    // A copy of the doctor and a run folder that nobody can reach, wherever the tree is.
    const support::RunDir run_folder;
    const support::RunDir programs(false);
    const std::string doctor = programs.file("orvisto-doctor");
    fs::copy_file(support::build_path("orvisto-doctor"), doctor);
    for (const std::string& folder : {programs.path(), run_folder.path()})
        chmod(folder.c_str(), 0755);
    support::PtyBoard port;
    chmod(port.path().substr(0, port.path().rfind('/')).c_str(), 0755);
    ASSERT_EQ(chown(port.path().c_str(), 0, group), 0);
    chmod(port.path().c_str(), 0600);  // the terminal itself, through the link
    support::ProcessOptions options;
    options.cwd = run_folder.path();
    options.unset = {"DISPLAY"};
    const support::ProcessResult r =
        support::run({"setpriv", "--reuid=nobody", "--regid=" + std::to_string(group),
                      "--clear-groups", doctor, "--board", port.path()},
                     options, 60);
    doctor::expect_well_formed(r);
    const std::string line = line_with(r.out, "problem", "you may not open " + port.path());
    EXPECT_NE(line.find("its mode is 600"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(line.find("log out"), std::string::npos) << r.out;
}

}  // namespace
