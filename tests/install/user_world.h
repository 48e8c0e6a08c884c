// An installation of this build in a folder of the test's own, and a user
// with a HOME, a working directory and a TMPDIR of their own to run it:
// what a run leaves behind shows in the folders' listings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace install {

// Every entry under `folder` by its path relative to it: its type, with a
// file's size and modification time and a link's target. A folder shows
// its type only: its times follow its entries, which are listed anyway.
using Listing = std::map<std::string, std::string>;
Listing listing(const std::string& folder);

// `cmake --install` of this build with `prefix`; false, with cmake's words
// in `log`, when it fails.
bool install_build(const std::string& prefix, std::string& log);

// The launcher an installation in `prefix` puts on the user's PATH.
std::string launcher(const std::string& prefix);

struct User {
    // With own_data_home, XDG_DATA_HOME names a fresh folder outside HOME;
    // without, it is unset and the run folder lies in HOME.
    explicit User(bool own_data_home) : own_data_home(own_data_home) {}

    std::string run_folder() const;
    // This user's HOME, TMPDIR, XDG_DATA_HOME and working directory, and
    // the X display named, or none.
    support::ProcessOptions options(const std::string& display = {}) const;

    bool own_data_home;
    support::RunDir home{false}, work{false}, tmp{false}, data_home{false};
};

// The user's folders and the installation as they were when made, to
// expect later that nothing outside the user's run folder changed: the
// working directory, HOME, TMPDIR and the installation stay as they were.
class Snapshot {
public:
    Snapshot(const std::string& prefix, const User& user);
    void expect_only_the_run_folder_changed() const;

private:
    std::vector<std::string> folders_;
    std::vector<Listing> listings_;
    std::string run_folder_;
};

// Runs the installed launcher with `args` as `user` (with `options`, made
// from the user's), and expects that nothing outside the user's run folder
// changed.
support::ProcessResult run_launcher(const std::string& prefix, const User& user,
                                    const std::vector<std::string>& args,
                                    const support::ProcessOptions& options, double timeout_s = 180);
support::ProcessResult run_launcher(const std::string& prefix, const User& user,
                                    const std::vector<std::string>& args, double timeout_s = 180);

// What `orvisto sim ... --frames frames` leaves in the run folder: the
// frame file, a trace of frames + 1 iterations and its plot, beside links
// to the installation's assets in a "Stock SFML" folder of the user's.
void expect_simulated_run(const std::string& prefix, const User& user, int frames);

}  // namespace install
