// The follower's files: the band orvisto-tune saves, the calibration and
// where it lives.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Code/vision/band_file.h"
#include "Follow/calibration_file.h"

namespace {

// Each test works in a folder of its own, made before it and deleted with everything in it
// afterwards, so no test finds another's files. The round trips save through the program's writer
// and load through its reader. The refusals put raw text on disk with write() and look for a
// phrase in the error the reader fills in.
class Files : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/follow-files-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // reader gets the path.
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(Files, ABandRoundTrips)
{
    std::string error;
    // In file order: low and high hue, low and high saturation, low and high value.
    const Band b{15, 27, 94, 255, 71, 255};
    ASSERT_TRUE(write_band_file(dir + "/b.band", b, error)) << error;
    const auto read = read_band_file(dir + "/b.band", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, b);
}

TEST_F(Files, ABadBandIsRefusedSayingWhy)
{
    // Bounds are counted from 1 in the messages, and hue stops at 179 where the others go to 255.
    // In "30 20 100 255 100 255" each number is within its range, so only the order of the hue
    // pair can refuse it.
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
        std::string error;
        EXPECT_FALSE(read_band_file(write("bad.band", c.text), error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(read_band_file(dir + "/missing.band", error));
    // The system's reason alone, without the path.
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
    // Neither "made" nor "orvisto" exists yet, so the writer has to create both levels.
    const std::string path = dir + "/made/orvisto/follow.conf";
    ASSERT_TRUE(write_calibration(path, w, error)) << error;
    const auto read = read_calibration(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->swapped, true);
    EXPECT_EQ(read->pan_sign, -1);
    EXPECT_EQ(read->tilt_sign, +1);
    // The number passes through decimal text, so it is compared within a tolerance.
    EXPECT_NEAR(read->degrees_per_pixel, 0.0987, 1e-9);
}

TEST_F(Files, ABadCalibrationIsRefusedSayingWhy)
{
    const std::string good = "swapped no\npan_sign 1\ntilt_sign -1\ndegrees_per_pixel 0.1\n";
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
    // The comment and the blank line ahead of the four keys must be skipped, not refused as lines
    // without a key and value.
    EXPECT_TRUE(read_calibration(write("good.conf", "# made by hand\n\n" + good), error)) << error;
}

TEST(CalibrationPath, FollowsTheXdgRules)
{
    const char* home = std::getenv("HOME");
    // Copied at once, since the setenv below may invalidate the pointer getenv gave. The checks
    // are EXPECTs, so a failed one still reaches the line that puts HOME back.
    const std::string saved_home = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(default_calibration_path(), "/elsewhere/config/orvisto/follow.conf");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // only an absolute one counts
    EXPECT_EQ(default_calibration_path(), "/home/someone/.config/orvisto/follow.conf");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(default_calibration_path(), "/home/someone/.config/orvisto/follow.conf");
    setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
