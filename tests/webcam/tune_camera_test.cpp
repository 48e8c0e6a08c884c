// orvisto-tune numbers and names cameras as the tracker does: on a desktop
// with one USB webcam, camera 0, its node and its by-id link all show that
// webcam; camera 1, the tracker's, is not there.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/webcam/test_picture.h"

namespace {

// Names the same device as "0" and "/dev/video0" in the suite below, so all three must give the
// same picture and the same stream line in the log.
const char kWebcamLink[] =
    "/dev/v4l/by-id/usb-Sonix_Technology_Co.__Ltd._USB_2.0_Camera_SN0001-video-index0";

struct Named {
    const char* name;
    const char* camera;  // --camera's argument
};
void PrintTo(const Named& n, std::ostream* os) { *os << n.name; }

// The process from start() is a local of the test body, so it is destroyed before the display and
// directory it uses.
class TuneCamera : public testing::TestWithParam<Named> {
protected:
    // Everything after "--" is the command run under the emulated webcam, so one process object
    // carries the tuner's output, errors and exit status. The picture must be on disk before the
    // launch that names it.
    std::unique_ptr<support::Process> start(const std::string& camera)
    {
        cv::imwrite(dir.file("picture.png"), webcam_test::test_picture());
        return std::make_unique<support::Process>(
            std::vector<std::string>{support::build_path("orvisto-webcam"), "--layout", "desktop",
                                     "--picture", dir.file("picture.png"), "--log",
                                     dir.file("webcam.log"), "--",
                                     support::build_path("orvisto-tune"), "--camera", camera},
            display.options(dir.path()));
    }
    support::XvfbDisplay display;
    support::RunDir dir{false};
};

// The middle of each colour, clear of the ring, the ramp and the status line.
bool shows_the_picture(const cv::Mat& shot)
{
    // The farthest point sampled is (560, 360), and at() does no bounds check in release builds.
    // Returning false also lets the caller's polling go on.
    if (shot.cols < 640 || shot.rows < 480) return false;
    for (int q = 0; q < 4; ++q) {
        const cv::Rect& r = webcam_test::kQuadrants[q];
        // Gives (80, 60), (560, 60), (80, 360) and (560, 360); the ramp covers rows 200 to 279,
        // between the two heights.
        const cv::Point at(r.x + (q % 2 ? r.width * 3 / 4 : r.width / 4),
                           r.y + (q < 2 ? r.height / 4 : r.height / 2));
        const cv::Vec3b px = shot.at<cv::Vec3b>(at);
        for (int c = 0; c < 3; ++c)
            if (std::abs(px[c] - static_cast<int>(webcam_test::kColours[q][c])) > 24) return false;
    }
    return true;
}

TEST_P(TuneCamera, ShowsTheWebcam)
{
    const std::unique_ptr<support::Process> tune = start(GetParam().camera);
    const unsigned long camera = display.wait_for_window("Camera", 60);
    ASSERT_NE(camera, 0u) << tune->err();
    cv::Mat shot;
    // Each attempt overwrites shot, so the last one is saved below even when none matched. A
    // failure here doesn't end the test, so the window still gets its "q".
    EXPECT_TRUE(support::eventually(
        [&] { return shows_the_picture(shot = display.screenshot(camera)); }, 30));
    cv::imwrite(dir.file("shot.png"), shot);
    display.key(camera, "q");
    const support::ProcessResult r = tune->wait(30);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("band: ", 0), 0u) << r.out;
    // Read as the tracker reads its camera: one buffer, through V4L2.
    const std::string log = support::read_file(dir.file("webcam.log"));
    // The newlines on both sides pin the whole line, so buffers=10 would not pass.
    EXPECT_NE(log.find("\nstream /dev/video0 640x480 YUYV buffers=1\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Names, TuneCamera,
                         testing::Values(Named{"number", "0"}, Named{"node", "/dev/video0"},
                                         Named{"by_id_link", kWebcamLink}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error text is compared whole, so an extra warning on stderr fails the test too.
TEST(TuneCameraMissing, TheTrackersCameraIsNotThere)
{
    support::XvfbDisplay display;
    support::RunDir dir(false);
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-webcam"), "--layout", "desktop", "--",
                      support::build_path("orvisto-tune"), "--camera", "1"},
                     display.options(dir.path()), 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-tune: cannot open camera 1\n");
}

}  // namespace
