// --calibrate's session on a mount in the test's hands: the board's port is
// a pseudo-terminal whose far end the mount reads with the board's own line
// parser, and the camera draws the target where that mount, wired wrongly,
// would see it, the pose it shows being that of 0.3 s before (the servos'
// travel and the camera's delay). Frames come on a clock of their own, 30 a
// second.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "Board/board_parser.h"
#include "Board/servos.h"
#include "Common/calibration_file.h"
#include "Follow/calibrate_run.h"
#include "Follow/pose.h"

namespace {

class WiredMount : public FrameSource {
public:
    // With interrupt_at, a SIGINT comes with that frame, as Ctrl-C would.
    WiredMount(int master, const Wiring& wiring, bool target, int interrupt_at = 0)
        : master_(master), wiring_(wiring), target_(target), interrupt_at_(interrupt_at)
    {
        board_parser_init(&parser_, START_PAN, START_TILT);
    }

    bool grab() override
    {
        t_ += std::chrono::milliseconds(33);
        if (++frames_ == interrupt_at_) raise(SIGINT);
        take_bytes();
        poses_.push_back(
            {t_, {double(parser_.angle[BOARD_PAN]), double(parser_.angle[BOARD_TILT])}});
        while (poses_.size() > 1 && poses_[1].first <= t_ - std::chrono::milliseconds(300))
            poses_.pop_front();
        return true;
    }
    bool retrieve(cv::Mat& frame) override
    {
        frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(60, 60, 60));
        if (!target_) return true;
        // 10 pixels a degree; the target 2 degrees right of the rest view.
        const double pan = poses_.front().second.pan - START_PAN,
                     tilt = poses_.front().second.tilt - START_TILT;
        const double along_x = wiring_.swapped ? tilt * wiring_.tilt_sign : pan * wiring_.pan_sign;
        const double along_y = wiring_.swapped ? pan * wiring_.pan_sign : tilt * wiring_.tilt_sign;
        cv::circle(frame,
                   {int(std::lround(340 + 10 * along_x)), int(std::lround(240 + 10 * along_y))}, 20,
                   cv::Scalar(0, 255, 255), cv::FILLED);
        return true;
    }
    Clock::time_point captured_at() const override { return t_; }
    Clock::time_point now() const override { return t_; }

    // What the board got so far, and its servos' angles now.
    const std::string& received()
    {
        take_bytes();
        return received_;
    }

private:
    void take_bytes()
    {
        char bytes[256];
        for (ssize_t n; (n = ::read(master_, bytes, sizeof bytes)) > 0;) {
            received_.append(bytes, static_cast<std::size_t>(n));
            for (ssize_t i = 0; i < n; ++i)
                board_parser_feed(&parser_, static_cast<uint8_t>(bytes[i]), 0);
        }
    }

    int master_;
    Wiring wiring_;
    bool target_;
    int interrupt_at_;
    int frames_ = 0;
    std::string received_;
    board_parser parser_{};
    std::deque<std::pair<Clock::time_point, Pose>> poses_;  // the oldest is the one seen
    Clock::time_point t_{std::chrono::hours(1)};
};

class CalibrateRun : public testing::Test {
protected:
    void SetUp() override
    {
        char name[64];
        // Gives the far end's path, which the port opens by name as it would a real board. Holding
        // slave_ open too keeps the terminal connected whatever the port does.
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        char pattern[] = "/tmp/follow-calibrate-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::string error;
        ASSERT_TRUE(port_.open(name, error)) << error;
    }
    void TearDown() override
    {
        close(master_);
        close(slave_);
        std::filesystem::remove_all(dir_);
    }
    int master_ = -1, slave_ = -1;
    std::string dir_;
    BoardPort port_;
    CloseOnSignals signals_;
};

TEST_F(CalibrateRun, LearnsEachWrongWiringAndWritesIt)
{
    const struct {
        bool swapped;
        int pan_sign, tilt_sign;
    } wirings[] = {{false, +1, -1}, {false, -1, -1}, {false, +1, +1}, {true, +1, -1}};
    for (const auto& w : wirings) {
        Wiring truth;
        truth.swapped = w.swapped, truth.pan_sign = w.pan_sign, truth.tilt_sign = w.tilt_sign;
        WiredMount mount(master_, truth, true);
        const std::string path = dir_ + "/made/follow.conf";
        testing::internal::CaptureStdout();
        EXPECT_EQ(learn_wiring(mount, port_, kBuiltInBand, path, signals_), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        std::string error;
        const auto read = read_calibration(path, error);
        ASSERT_TRUE(read) << error << out;
        EXPECT_EQ(read->swapped, w.swapped) << out;
        EXPECT_EQ(read->pan_sign, w.pan_sign) << out;
        EXPECT_EQ(read->tilt_sign, w.tilt_sign) << out;
        EXPECT_NEAR(read->degrees_per_pixel, 0.1, 0.002) << out;
        EXPECT_NE(out.find("written to " + path + "\n"), std::string::npos) << out;
        std::filesystem::remove(path);
    }
}

TEST_F(CalibrateRun, WithoutTheTargetItWritesNothing)
{
    WiredMount mount(master_, Wiring{}, false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(learn_wiring(mount, port_, kBuiltInBand, dir_ + "/follow.conf", signals_), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvisto-follow: calibration failed: the target is not in view; nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/follow.conf"));
}

// Ctrl-C in the middle of the sweep: the mount goes back to where the
// follower starts, the run says it wrote nothing, and ends as asked.
TEST_F(CalibrateRun, InterruptedItSaysSoAndPutsTheMountBack)
{
    // Past the start pose's settling and measuring, while pan stands turned.
    WiredMount mount(master_, Wiring{}, true, 40);
    testing::internal::CaptureStderr();
    EXPECT_EQ(learn_wiring(mount, port_, kBuiltInBand, dir_ + "/follow.conf", signals_), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvisto-follow: calibration interrupted; nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/follow.conf"));
    const std::string sent = mount.received();
    const std::string rest = std::to_string(START_PAN) + "\n" + std::to_string(START_TILT) + "\n";
    EXPECT_NE(sent.find(std::to_string(START_PAN - kCalibrationDegrees) + "\n"), std::string::npos)
        << sent;
    ASSERT_GE(sent.size(), rest.size()) << sent;
    EXPECT_EQ(sent.substr(sent.size() - rest.size()), rest) << sent;
}

}  // namespace
