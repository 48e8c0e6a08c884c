// orvisto-doctor's run-folder check tries the frame file as the tracker
// writes it (a temp file made, written and renamed to "Stock SFML/temp.jpg"),
// in folders where that fails, and leaves the folder as it found it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/doctor/doctor_output.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/support/small_disk.h"

namespace fs = std::filesystem;

namespace {

using doctor::line_with;

// A set, because directory_iterator gives no fixed order: two listings of an unchanged folder must
// compare equal. The names are bare, without the folder's path, and a folder that does not exist
// throws.
std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// A way to make the frame file unwritable, and the words the doctor must give as the cause, which
// follow the folder's path in its problem line.
struct FolderCase {
    const char* name;
    // Spoils the run folder `dir`; undone by `undo` before it is removed.
    std::function<void(const support::RunDir&)> spoil, undo;
    std::string fault;
};

class DoctorOnARunFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DoctorOnARunFolder, SaysTheFrameFileCannotBeWritten)
{
    const FolderCase& c = GetParam();
    const support::RunDir dir;
    c.spoil(dir);
    // Mode bits do not hold root back, so the read-only case shows its fault only if the doctor
    // runs as a process that they bind.
    const support::ProcessResult r =
        doctor::run_doctor(dir.file("no-board"), dir.path(), doctor::bound_by_file_modes());
    // An empty std::function throws when called, and the case that needs no undoing has a null
    // one.
    if (c.undo) c.undo(dir);
    EXPECT_NE(line_with(r.out, "problem",
                        "the tracker cannot write its frame file \"Stock "
                        "SFML/temp.jpg\" in "
                            + dir.path() + ": " + c.fault),
              "")
        << r.out << r.err;
    // The check must not report the fault and also pass the folder.
    EXPECT_EQ(line_with(r.out, "ok", "Stock SFML"), "") << r.out;
}

// The two cases fail at different steps. With a folder named temp.jpg, the temp file can be made
// and written, but a file cannot be renamed over a folder. With mode 0555 the assets can still be
// read, but no new entry can be made, so the first step already fails.
INSTANTIATE_TEST_SUITE_P(
    Folders, DoctorOnARunFolder,
    ::testing::Values(
        FolderCase{
            "frame_file_is_a_folder",
            [](const support::RunDir& d) { fs::create_directory(d.file("Stock SFML/temp.jpg")); },
            nullptr, "cannot replace temp.jpg: Is a directory"},
        FolderCase{"readable_not_writable",
                   [](const support::RunDir& d) { chmod(d.file("Stock SFML").c_str(), 0555); },
                   [](const support::RunDir& d) { chmod(d.file("Stock SFML").c_str(), 0755); },
                   "cannot create a file in it: Permission denied"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(DoctorOnAFullDisk, SaysAFrameDoesNotFit)
{
    // Room for the assets, not for a frame.
    std::uintmax_t assets = 0;
    for (const char* asset : {"button.png", "arial.ttf", "Aye Sir.ogg"})
        assets += fs::file_size(support::build_path("Stock SFML/") + asset);
    // The sizes are summed from the real assets, so the 64 KiB left over stays the same if an
    // asset changes size.
    const support::SmallDisk disk(assets + 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    fs::create_directory(disk.file("Stock SFML"));
    // The assets must be in place, or the doctor would have a different fault to report than the
    // full disk.
    for (const char* asset : {"button.png", "arial.ttf", "Aye Sir.ogg"})
        fs::copy_file(support::build_path("Stock SFML/") + asset, disk.file("Stock SFML/") + asset);
    const support::ProcessResult r = doctor::run_doctor(disk.file("no-board"), disk.file(""));
    EXPECT_NE(line_with(r.out, "problem",
                        "cannot write a frame's worth of bytes: No space left "
                        "on device"),
              "")
        << r.out << r.err;
    // A write that failed halfway must not leave a cut-off frame under the final name.
    EXPECT_EQ(entries(disk.file("Stock SFML")).count("temp.jpg"), 0u);
}

// A folder that takes the frame file: the last frame stays as it was, and
// nothing else is left there.
TEST(DoctorOnAGoodRunFolder, TriesTheFrameFileAndLeavesTheLastFrame)
{
    // Once in a folder without a frame, where the trial must not leave one behind, and once with a
    // frame already there, which it must not replace.
    for (const bool last_frame : {false, true}) {
        const support::RunDir dir;
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the folder is listed and the doctor starts.
        if (last_frame) std::ofstream(dir.file("Stock SFML/temp.jpg")) << "the last frame";
        const std::set<std::string> before = entries(dir.file("Stock SFML"));
        const support::ProcessResult r =
            doctor::run_doctor(dir.file("no-board"), dir.path(), doctor::bound_by_file_modes());
        EXPECT_NE(line_with(r.out, "ok",
                            "holds \"Stock SFML\" and its three assets, and the frame "
                            "file can be written there"),
                  "")
            << r.out << r.err;
        // Equal listings show that no temp file stayed and that temp.jpg neither appeared nor
        // vanished.
        EXPECT_EQ(entries(dir.file("Stock SFML")), before) << last_frame;
        // The listing compares names only; a frame overwritten in place would pass it, so the
        // content is read back as well.
        if (last_frame) {
            EXPECT_EQ(support::read_file(dir.file("Stock SFML/temp.jpg")), "the last frame");
        }
    }
}

}  // namespace
