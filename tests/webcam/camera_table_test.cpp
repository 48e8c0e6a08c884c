// The real Orvisto, unchanged, on the machines it meets: it takes camera 1,
// the second node that captures video, and reads it through OpenCV's V4L2
// backend with a single buffer; where there is no second camera it stops
// as it always has.
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/webcam/test_picture.h"

namespace {

namespace fs = std::filesystem;

struct Machine {
    const char* layout;
    const char* camera_1;  // the node Orvisto must stream from; null: none
};
void PrintTo(const Machine& m, std::ostream* os) { *os << m.layout; }

std::vector<std::string> lines_starting(const std::string& text, const std::string& start)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
}

// The frame file's last write, once there is one.
fs::file_time_type written(const std::string& path)
{
    std::error_code e;
    const fs::file_time_type t = fs::last_write_time(path, e);
    return e ? fs::file_time_type::min() : t;
}

class CameraTable : public testing::TestWithParam<Machine> {};

TEST_P(CameraTable, OrvistoTakesTheSecondCamera)
{
    const Machine& m = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir;
    const cv::Mat picture = webcam_test::test_picture();
    cv::imwrite(dir.file("picture.png"), picture);
    const std::string log = dir.file("webcam.log"), frame_file = dir.file("Stock SFML/temp.jpg");

    support::Process orvisto({support::build_path("orvisto-webcam"), "--layout", m.layout,
                              "--picture", dir.file("picture.png"), "--log", log, "--",
                              support::build_path("Orvisto")},
                             display.options(dir.path()));
    if (!m.camera_1) {
        const support::ProcessResult r = orvisto.wait(60);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "ERROR: capture is NULL \n");
        EXPECT_TRUE(lines_starting(support::read_file(log), "stream").empty())
            << support::read_file(log);
        EXPECT_FALSE(fs::exists(frame_file));
        return;
    }

    // Running: the frame file written, and written again.
    fs::file_time_type first = fs::file_time_type::min();
    support::eventually(
        [&] {
            return (first = written(frame_file)) != fs::file_time_type::min() || !orvisto.running();
        },
        60);
    ASSERT_NE(first, fs::file_time_type::min()) << orvisto.out() << orvisto.err();
    ASSERT_TRUE(support::eventually(
        [&] { return written(frame_file) != first || !orvisto.running(); }, 30));
    ASSERT_TRUE(orvisto.running()) << orvisto.out() << orvisto.err();
    ASSERT_EQ(kill(orvisto.pid(), SIGTERM), 0);
    const support::ProcessResult r = orvisto.wait(30);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("frame is null"), std::string::npos) << r.err;

    const std::vector<std::string> streams = lines_starting(support::read_file(log), "stream");
    ASSERT_EQ(streams.size(), 1u) << support::read_file(log);
    EXPECT_EQ(streams[0], std::string("stream ") + m.camera_1 + " 640x480 YUYV buffers=1");

    // The picture in front of the camera, but for the overlay in the middle.
    const cv::Mat shown = cv::imread(frame_file);
    ASSERT_EQ(shown.size(), picture.size());
    EXPECT_LT(webcam_test::mean_difference(shown, picture, {170, 90, 300, 300}), 12);
}

INSTANTIATE_TEST_SUITE_P(Machines, CameraTable,
                         testing::Values(Machine{"laptop", "/dev/video2"},
                                         Machine{"legacy", "/dev/video1"},
                                         Machine{"desktop", nullptr}),
                         [](const auto& info) { return std::string(info.param.layout); });

}  // namespace
