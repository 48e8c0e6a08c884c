// orvisto-tune --lock fixes the tracker's camera's exposure and white
// balance where they settled, so that the picture holds still for a tracker
// started afterwards; --unlock hands them back to the camera.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

bool has_line(const std::string& text, const std::string& line)
{
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

TEST(TuneLock, FixesTheCamerasAutomaticLoopsAndHandsThemBack)
{
    support::RunDir dir(false);
    const std::string tune = support::build_path("orvisto-tune");
    const std::string probe = std::string(WEBCAM_PROBE) + " brightness /dev/video2";
    // One machine for all four programs, as a plugged-in camera keeps its
    // controls between them.
    const std::string script =
        tune + " --lock && " + probe + " && " + tune + " --unlock && " + probe;
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-webcam"), "--log", dir.file("webcam.log"), "--",
                      "sh", "-c", script},
                     {}, 60);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> out = lines_of(r.out);

    // What --lock printed, then the picture held; what --unlock printed,
    // then the picture drifted again.
    ASSERT_GE(out.size(), 7u) << r.out;
    EXPECT_EQ(out[0], "/dev/video2: auto_exposure=1") << r.out;
    EXPECT_EQ(out[1].rfind("/dev/video2: exposure_time_absolute=", 0), 0u) << r.out;
    EXPECT_EQ(out[2], "/dev/video2: white_balance_automatic=0") << r.out;
    EXPECT_EQ(out[3].rfind("/dev/video2: white_balance_temperature=", 0), 0u) << r.out;
    EXPECT_TRUE(has_line(r.out, "/dev/video2: auto_exposure=3")) << r.out;
    EXPECT_TRUE(has_line(r.out, "/dev/video2: white_balance_automatic=1")) << r.out;
    const std::size_t unlock = r.out.find("auto_exposure=3");
    EXPECT_NE(r.out.find("brightness_holds=yes"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("brightness_holds=yes"), unlock) << r.out;
    EXPECT_NE(r.out.find("brightness_holds=no", unlock), std::string::npos) << r.out;

    // The camera's own node got them, as the driver's log says.
    const std::string log = support::read_file(dir.file("webcam.log"));
    for (const char* set :
         {"control /dev/video2 auto_exposure=1", "control /dev/video2 white_balance_automatic=0",
          "control /dev/video2 auto_exposure=3", "control /dev/video2 white_balance_automatic=1"})
        EXPECT_TRUE(has_line(log, set)) << set << "\n" << log;
}

TEST(TuneLock, WorksOnCamerasOnly)
{
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-tune"), "--sim", "--lock"}, {}, 30);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
}

}  // namespace
