/*
 * Runs an installed launcher as a made-up user and checks what the run left on disk. Folders are
 * turned into path-to-description maps, so comparing two maps shows entries added, removed or
 * altered. A Snapshot takes these maps before the launcher starts and takes them again when asked
 * to compare, tolerating differences in the run folder and in the folders above it. The run
 * folder's place follows from the same User that supplies the environment, so both must agree on
 * the data home. The contents of the run folder are checked separately, after a simulated run.
 */
#include "tests/install/user_world.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/sim_trace.h"

namespace fs = std::filesystem;

namespace install {

namespace {

// Compares plain text, so both paths must be spelled the same way. The added slash keeps a sibling
// out: "/a/bc" is not within "/a/b".
bool is_within(const std::string& path, const std::string& folder)
{
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// The entries of `folder` that changed, other than the run folder and the
// folders that lead to it.
void expect_unchanged_but_for(const std::string& folder, const Listing& before,
                              const Listing& after, const std::string& run_folder)
{
    // The union of both listings: what exists now, then what has disappeared, so a path in both is
    // compared once.
    std::vector<std::string> paths;
    for (const auto& [path, what] : after) paths.push_back(path);
    for (const auto& [path, what] : before)
        if (!after.count(path)) paths.push_back(path);
    for (const std::string& path : paths) {
        const std::string full = folder + "/" + path;
        // The second test spares the parents a run may have to create, such as ".local" and
        // ".local/share" in HOME.
        if (is_within(full, run_folder) || is_within(run_folder, full)) continue;
        const auto was = before.find(path), is = after.find(path);
        // An entry missing on one side reads as "nothing", which no listing contains, so a
        // creation or a removal fails the comparison.
        const std::string old_entry = was == before.end() ? "nothing" : was->second;
        const std::string new_entry = is == after.end() ? "nothing" : is->second;
        EXPECT_EQ(new_entry, old_entry) << full;
    }
}

}  // namespace

// The folder must exist, or the iterator throws.
Listing listing(const std::string& folder)
{
    Listing entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const std::string path = e.path().lexically_relative(folder).string();
        // Links are tested first because is_directory and is_regular_file follow them: a link to a
        // folder would otherwise be listed as a folder and its target lost.
        if (e.is_symlink()) {
            entries[path] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            entries[path] = "folder";
        } else if (e.is_regular_file()) {
            entries[path] = "file of " + std::to_string(e.file_size()) + " bytes, written at "
                            + std::to_string(e.last_write_time().time_since_epoch().count());
        } else {
            entries[path] = "other";
        }
    }
    return entries;
}

bool install_build(const std::string& prefix, std::string& log)
{
    const support::ProcessResult r =
        support::run({ORVISTO_CMAKE, "--install", ORVISTO_BUILD_DIR, "--prefix", prefix}, {}, 120);
    log = r.out + r.err;
    return r.status == 0;
}

std::string launcher(const std::string& prefix) { return prefix + "/bin/orvisto"; }

std::string User::run_folder() const
{
    return (own_data_home ? data_home.path() : home.file(".local/share")) + "/orvisto";
}

support::ProcessOptions User::options(const std::string& display) const
{
    support::ProcessOptions o;
    o.cwd = work.path();
    o.env = {{"HOME", home.path()}, {"TMPDIR", tmp.path()}};
    o.unset = {"WAYLAND_DISPLAY"};
    if (own_data_home) {
        o.env.emplace_back("XDG_DATA_HOME", data_home.path());
    } else {
        // Removed rather than left alone, since a value inherited from whoever runs the tests
        // would move the data away from where run_folder() looks.
        o.unset.push_back("XDG_DATA_HOME");
    }
    if (display.empty()) {
        o.unset.push_back("DISPLAY");
    } else {
        o.env.emplace_back("DISPLAY", display);
    }
    return o;
}

// All the user's folders are listed, even a data home the user does not use, so a stray write
// there shows too.
Snapshot::Snapshot(const std::string& prefix, const User& user)
    : folders_{user.work.path(), user.home.path(), user.tmp.path(), user.data_home.path(), prefix},
      run_folder_(user.run_folder())
{
    for (const std::string& folder : folders_) listings_.push_back(listing(folder));
}

void Snapshot::expect_only_the_run_folder_changed() const
{
    for (std::size_t i = 0; i < folders_.size(); ++i)
        expect_unchanged_but_for(folders_[i], listings_[i], listing(folders_[i]), run_folder_);
}

support::ProcessResult run_launcher(const std::string& prefix, const User& user,
                                    const std::vector<std::string>& args,
                                    const support::ProcessOptions& options, double timeout_s)
{
    // Must be taken before the launcher starts, or its changes would already be part of the
    // reference.
    const Snapshot before(prefix, user);
    std::vector<std::string> argv{launcher(prefix)};
    argv.insert(argv.end(), args.begin(), args.end());
    const support::ProcessResult r = support::run(argv, options, timeout_s);
    before.expect_only_the_run_folder_changed();
    return r;
}

support::ProcessResult run_launcher(const std::string& prefix, const User& user,
                                    const std::vector<std::string>& args, double timeout_s)
{
    return run_launcher(prefix, user, args, user.options(), timeout_s);
}

void expect_simulated_run(const std::string& prefix, const User& user, int frames)
{
    const std::string run = user.run_folder();
    // "Stock SFML" is the user's, to hold the frame file: links to the
    // installation's assets, not a link to its folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(run + "/Stock SFML")));
    for (const char* asset : {"Stock SFML/button.png", "Stock SFML/arial.ttf",
                              "Stock SFML/Aye Sir.ogg", "haarcascade_frontalface_alt.xml"}) {
        EXPECT_TRUE(fs::is_symlink(run + "/" + asset)) << asset;
        // With an error code, a dangling link or a missing asset makes equivalent return false
        // instead of throwing.
        std::error_code error;
        EXPECT_TRUE(fs::equivalent(run + "/" + asset, prefix + "/share/orvisto/" + asset, error))
            << asset;
    }

    const cv::Mat frame = cv::imread(run + "/Stock SFML/temp.jpg");
    EXPECT_EQ(frame.cols, 640);
    EXPECT_EQ(frame.rows, 480);
    const std::vector<TraceLine> rows = read_trace(run + "/sim-trace.csv");
    // A wrong count ends the function here, before the row numbers and the plot are checked. For 5
    // frames, 6 rows numbered 1 to 6 are expected.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(frames + 1))
        << "closed at frame N, one more ran";
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].iteration, static_cast<int>(i) + 1);
    EXPECT_FALSE(cv::imread(run + "/sim-trace.png").empty());
}

}  // namespace install
