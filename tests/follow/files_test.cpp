// The follower's files: the band orvisto-tune saves, the calibration and
// where it lives.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Code/vision/band_file.h"
#include "Common/calibration_file.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"

namespace {

// Four keys, each with an accepted value. Refusal cases add a fifth line or 5000 leading spaces to
// this text, so the addition alone is what gets them refused.
const char kGoodCalibration[] = "swapped no\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n";

// The bare names directly in `folder`, as a set so that the order in which the directory lists
// them does not matter. Names with a leading dot are included, so a hidden leftover shows too.
std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class Files : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and
        // not a string literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/follow-files-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // it, so the returned path names a finished file.
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(Files, ABandRoundTrips)
{
    std::string error;
    // The three low bounds differ from one another, so a low bound stored in another's place fails
    // the comparison below.
    const Band b{15, 27, 94, 255, 71, 255};
    ASSERT_TRUE(write_band_file(dir + "/b.band", b, error)) << error;
    const auto read = read_band_file(dir + "/b.band", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, b);
}

TEST_F(Files, ABadBandIsRefusedSayingWhy)
{
    // Bounds are counted from 1 in the messages: 180 is the second number, one past its limit of
    // 179, and 256 the fourth, one past 255. In the last case 30 and 20 are both in range, so only
    // their order can refuse them.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "not one line of six whole numbers"},
        {"20 30 100 255 100\n", "not one line of six whole numbers"},
        {"20 30 100 255 100 255 7\n", "not one line of six whole numbers"},
        {"20 30 100 255 100 255\n20 30 100 255 100 255\n", "not one line of six whole numbers"},
        {"band: 20 30 100 255 100 255\n", "not one line of six whole numbers"},
        {"20 180 100 255 100 255\n", "bound 2 is 180, not 0 to 179"},
        {"20 30 100 256 100 255\n", "bound 4 is 256, not 0 to 255"},
        {"30 20 100 255 100 255\n", "a low bound is above its high bound"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that an earlier case's message cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(read_band_file(write("bad.band", c.text), error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(read_band_file(dir + "/missing.band", error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST_F(Files, ACalibrationRoundTripsIntoAFolderMadeForIt)
{
    Wiring w;
    w.swapped = true;
    w.pan_sign = -1;
    w.tilt_sign = +1;
    w.degrees_per_pixel = 0.0987;
    std::string error;
    // Neither `made` nor `orvisto` exists in the fresh folder, so the write has to create two
    // levels.
    const std::string path = dir + "/made/orvisto/follow.conf";
    ASSERT_TRUE(write_calibration(path, w, error)) << error;
    const auto read = read_calibration(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->swapped, true);
    EXPECT_EQ(read->pan_sign, -1);
    EXPECT_EQ(read->tilt_sign, +1);
    // The number passes through text on its way back, so it is compared within a tolerance, unlike
    // the flag and the signs.
    EXPECT_NEAR(read->degrees_per_pixel, 0.0987, 1e-9);
}

TEST_F(Files, ABadCalibrationIsRefusedSayingWhy)
{
    const std::string good = kGoodCalibration;
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"swapped no\npan_sign 1\ntilt_sign -1\n", "no degrees_per_pixel"},
        {"swapped maybe\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n",
         "swapped is \"maybe\""},
        {"swapped no\npan_sign 2\ntilt_sign -1\ndegrees_per_pixel 0.1\n",
         "a sign is neither 1 nor -1"},
        {"swapped no\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0\n",
         "degrees_per_pixel is \"0\""},
        {"swapped no\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1x\n",
         "degrees_per_pixel is \"0.1x\""},
        {good + "one two three\n", "line 5 is not \"key value\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(read_calibration(write("bad.conf", c.text), error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
    std::string error;
    // A comment line and a blank line ahead of the keys do no harm.
    EXPECT_TRUE(read_calibration(write("good.conf", "# made by hand\n\n" + good), error)) << error;
}

// What may be named where a band or a calibration goes: whatever is not a
// small regular file is refused unread, at once (a pipe without a writer
// too), and a file padded past the limit is not taken in.
TEST_F(Files, WhatIsNotASmallRegularFileIsRefusedUnread)
{
    // Asserted, because without the pipe its case below would be testing a missing file.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder");
    // 5000 spaces pass the 4096-byte limit before the good text even begins.
    const std::string padding(5000, ' ');
    const struct {
        std::string band, calibration;
        const char* says;
    } cases[] = {
        {"/dev/zero", "/dev/zero", "is not a regular file"},
        {"/dev/full", "/dev/full", "is not a regular file"},
        {dir + "/pipe", dir + "/pipe", "is not a regular file"},
        {dir + "/folder", dir + "/folder", "is a folder"},
        {write("long.band", padding + "20 30 100 255 100 255\n"),
         write("long.conf", padding + kGoodCalibration), "is over 4096 bytes"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(read_band_file(c.band, error)) << c.band;
        EXPECT_EQ(error, c.says) << c.band;
        // Both readers are expected to give the same text, so the band's message must be cleared
        // or it could pass for the calibration's.
        error.clear();
        EXPECT_FALSE(read_calibration(c.calibration, error)) << c.calibration;
        EXPECT_EQ(error, c.says) << c.calibration;
    }
}

// A disk with room for the one calibration there: a new one cannot be
// written whole, and says why. The old file stays as it was, and nothing
// new is left beside it, in its place or under another name.
TEST(CalibrationOnAFullDisk, LeavesTheOldOneAsItWasAndNothingBesideIt)
{
    support::SmallDisk disk(4096);
    // Without the mounted disk the test is skipped, not failed.
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string path = disk.file("follow.conf");
    Wiring old;
    old.degrees_per_pixel = 0.1;
    std::string error;
    ASSERT_TRUE(write_calibration(path, old, error)) << error;
    const std::string before = support::read_file(path);
    Wiring w;
    w.swapped = true;
    // Both values are set apart from the old file's, so that even a partial overwrite would show
    // in the byte comparison.
    w.degrees_per_pixel = 0.05;
    // First the existing file is the target, then a new name beside it. After either attempt the
    // disk must hold the old bytes under the one old name.
    for (const std::string& target : {path, disk.file("other.conf")}) {
        error.clear();
        EXPECT_FALSE(write_calibration(target, w, error)) << target;
        EXPECT_EQ(error, "No space left on device") << target;
        EXPECT_EQ(support::read_file(path), before) << target;
        EXPECT_EQ(names_in(disk.file("")), std::set<std::string>{"follow.conf"}) << target;
    }
}

TEST(CalibrationPath, FollowsTheXdgRules)
{
    const char* home = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate the pointer getenv returned. The checks
    // below are EXPECT, which carry on after a failure, so the line that restores HOME is still
    // reached.
    const std::string saved_home = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(default_calibration_path(), "/elsewhere/config/orvisto/follow.conf");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // only an absolute one counts
    EXPECT_EQ(default_calibration_path(), "/home/someone/.config/orvisto/follow.conf");
    // An unset variable gives the same fallback under HOME as the relative one did.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(default_calibration_path(), "/home/someone/.config/orvisto/follow.conf");
    setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
