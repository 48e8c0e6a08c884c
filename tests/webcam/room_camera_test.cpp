// A real room's camera on the emulated webcam, each effect measured against
// what it is from the frames a program reads (webcam_probe's YUYV frames,
// timed by the stream's own stamps): sensor noise (--noise), the exposure
// loop and its dynamic frame rate (--exposure-model), a locked exposure,
// and auto white balance (--awb-model).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

constexpr int kBands = 8;

// One frame as the probe saw it: its stamp from the stream's first, its
// mean luma and chroma, and each band's luma mean and variance.
struct Frame {
    double t_ms = 0, y = 0, u = 0, v = 0;
    double band_mean[kBands] = {}, band_variance[kBands] = {};
};

std::vector<Frame> parse_frames(const std::string& out)
{
    std::vector<Frame> frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Frame f;
        int used = 0;
        if (std::sscanf(line.c_str(), "frame t_ms=%lf y=%lf u=%lf v=%lf bands=%n", &f.t_ms, &f.y,
                        &f.u, &f.v, &used)
                < 4
            || !used)
            continue;
        std::istringstream bands(line.substr(static_cast<std::size_t>(used)));
        char sep;
        for (int b = 0; b < kBands; ++b)
            bands >> f.band_mean[b] >> sep >> f.band_variance[b] >> sep;
        frames.push_back(f);
    }
    return frames;
}

// The probe's frames of `seconds` of stream from /dev/video0 showing
// `picture`, under the launcher's `options`, after the controls set.
std::vector<Frame> frames_of(const std::string& picture, const std::vector<std::string>& options,
                             double seconds, const std::vector<std::string>& controls = {})
{
    std::vector<std::string> argv{support::build_path("orvisto-webcam"), "--layout", "desktop",
                                  "--picture", picture};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", WEBCAM_PROBE, "frames", "/dev/video0", std::to_string(seconds)});
    argv.insert(argv.end(), controls.begin(), controls.end());
    const support::ProcessResult r = support::run(argv, {}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Frame> frames = parse_frames(r.out);
    EXPECT_GT(frames.size(), 3u) << r.out << r.err;
    return frames;
}

// BT.601 limited-range luma of a grey level, as to_yuyv and uvcvideo's YUYV have it.
double luma_of(double grey) { return 16 + grey * 219 / 255; }
// The share of a channel's variance that reaches the luma (66, 129, 25 over 256).
constexpr double kLumaVarianceShare = (66.0 * 66 + 129.0 * 129 + 25.0 * 25) / (256.0 * 256);

std::string grey_picture(const support::RunDir& dir, const std::string& name, int grey)
{
    const std::string path = dir.file(name);
    cv::imwrite(path, cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(grey)));
    return path;
}

// The median time between frames over the stream's last half second.
double late_interval_ms(const std::vector<Frame>& frames)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].t_ms > frames.back().t_ms - 500)
            intervals.push_back(frames[i].t_ms - frames[i - 1].t_ms);
    if (intervals.empty()) return 0;
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    return intervals[intervals.size() / 2];
}

const std::string kExposureAuto = "0x009a0901", kExposureTime = "0x009a0902",
                  kDynamicFramerate = "0x009a0903", kAutoWhiteBalance = "0x0098090c";

TEST(RoomCamera, NoiseVarianceGrowsWithTheSignalAndIsAbout35DbOnMidGrey)
{
    support::RunDir dir(false);
    const int levels[kBands] = {20, 45, 70, 95, 118, 150, 185, 220};
    cv::Mat bands(480, 640, CV_8UC3);
    for (int b = 0; b < kBands; ++b)
        bands.colRange(b * 80, b * 80 + 80).setTo(cv::Scalar::all(levels[b]));
    const std::string picture = dir.file("bands.png");
    cv::imwrite(picture, bands);

    const std::vector<Frame> frames = frames_of(picture, {"--noise"}, 0.5);
    ASSERT_GT(frames.size(), 5u);
    // Each band's channel variance against its signal, averaged over the frames;
    // the luma's own rounding taken out.
    double signal[kBands] = {}, variance[kBands] = {};
    for (const Frame& f : frames)
        for (int b = 0; b < kBands; ++b) {
            signal[b] += (f.band_mean[b] - 16) * 255 / 219 / frames.size();
            variance[b] += (f.band_variance[b] - 1.0 / 12) / kLumaVarianceShare / frames.size();
        }
    // σ² = a·signal + b, by least squares.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int b = 0; b < kBands; ++b)
        sx += signal[b], sy += variance[b], sxx += signal[b] * signal[b],
            sxy += signal[b] * variance[b];
    const double a = (kBands * sxy - sx * sy) / (kBands * sxx - sx * sx),
                 offset = (sy - a * sx) / kBands;
    for (int b = 0; b < kBands; ++b)
        EXPECT_NEAR(variance[b], a * signal[b] + offset, 0.1 * (a * signal[b] + offset))
            << "band " << b << " at " << signal[b];
    EXPECT_GT(a, 0);
    EXPECT_GT(offset, 0);
    const double snr_db = 20 * std::log10(118 / std::sqrt(a * 118 + offset));
    EXPECT_NEAR(snr_db, 35, 3) << "a " << a << " b " << offset;
    // A fresh draw each frame: the noise's mean over a band moves frame to frame.
    int moved = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        moved += frames[i].band_mean[4] != frames[i - 1].band_mean[4];
    EXPECT_GE(moved, static_cast<int>(frames.size()) - 2);
}

TEST(RoomCamera, WithoutNoiseAFlatPictureIsFlat)
{
    support::RunDir dir(false);
    const std::vector<Frame> frames = frames_of(grey_picture(dir, "grey.png", 118), {}, 0.3);
    for (const Frame& f : frames)
        for (int b = 0; b < kBands; ++b) EXPECT_LT(f.band_variance[b], 0.3) << "band " << b;
}

// A grey picture under the exposure model: where its luma settles and how
// far apart the captures come.
struct Exposing {
    const char* name;
    int grey;
    std::vector<std::string> options, controls;
    double settled_grey;  // the mean grey level after 1.5 s
    double interval_ms;   // between captures, then
};
void PrintTo(const Exposing& c, std::ostream* os) { *os << c.name; }

class RoomExposure : public testing::TestWithParam<Exposing> {};

TEST_P(RoomExposure, SettlesAndPacesTheCaptures)
{
    const Exposing& c = GetParam();
    support::RunDir dir(false);
    const std::vector<Frame> frames =
        frames_of(grey_picture(dir, "grey.png", c.grey), c.options, 1.5, c.controls);
    ASSERT_GT(frames.size(), 5u);
    // The first frame at the exposure the camera starts at, 1/60 s unless locked.
    if (c.controls.empty()) {
        EXPECT_NEAR(frames.front().y, luma_of(c.grey), 1.5);
    }
    // Within about a second of the stream's time the loop has done its work.
    for (const Frame& f : frames) {
        if (f.t_ms >= 1000) {
            EXPECT_NEAR(f.y, luma_of(c.settled_grey), 6) << "at " << f.t_ms;
        }
    }
    EXPECT_NEAR(late_interval_ms(frames), c.interval_ms, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Lights, RoomExposure,
    testing::Values(
        // The exact camera shows the picture as it is, 30 a second.
        Exposing{"exact_camera_dim", 30, {}, {}, 30, 1000.0 / 30},
        // Dim: the exposure lengthens past a 30th, and the frame rate halves.
        Exposing{"dim_at_15_fps", 30, {"--exposure-model"}, {}, 118, 1000.0 / 15},
        // Dark: the longest exposure, 7.5 a second, and gain for the rest.
        Exposing{"dark_at_7_5_fps", 8, {"--exposure-model"}, {}, 118, 1000.0 / 7.5},
        // Without the dynamic frame rate the rate holds: gain makes up for it.
        Exposing{"dim_rate_held",
                 30,
                 {"--exposure-model"},
                 {kDynamicFramerate + "=0"},
                 118,
                 1000.0 / 30},
        // Bright: a shorter exposure.
        Exposing{"bright", 200, {"--exposure-model"}, {}, 118, 1000.0 / 30},
        // Locked at 33 ms: about twice the picture's light, for good, at 30 a second.
        Exposing{"locked",
                 30,
                 {"--exposure-model"},
                 {kExposureAuto + "=1", kExposureTime + "=330"},
                 30 * 330 / 166.67,
                 1000.0 / 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoomCamera, ALockedExposureHoldsAcrossALightChange)
{
    // The light steps up from 40 to 120 a second in; a locked camera's
    // frames are one of the two pictures at its fixed exposure, the
    // automatic one's drift back toward mid-grey.
    support::RunDir dir(false);
    for (int n = 0; n < 60; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "light%04d.png", n);
        cv::imwrite(dir.file(name), cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(n < 30 ? 40 : 120)));
    }
    const std::string sequence = dir.file("light%04d.png");
    const auto levels = [](const std::vector<Frame>& frames) {
        std::vector<double> y;
        for (const Frame& f : frames) y.push_back(f.y);
        return y;
    };
    const std::vector<double> locked = levels(frames_of(
        sequence, {"--exposure-model"}, 1.9, {kExposureAuto + "=1", kExposureTime + "=167"}));
    for (double y : locked)
        EXPECT_TRUE(std::abs(y - luma_of(40 * 1.002)) < 0.6
                    || std::abs(y - luma_of(120 * 1.002)) < 0.6)
            << y;
    const std::vector<double> automatic = levels(frames_of(sequence, {"--exposure-model"}, 1.9));
    int between = 0;
    for (double y : automatic)
        between += std::abs(y - luma_of(40)) > 3 && std::abs(y - luma_of(120)) > 3;
    EXPECT_GT(between, 5);
}

// A picture with a warm cast under the white balance model.
struct Balancing {
    const char* name;
    std::vector<std::string> options, controls;
    bool balances;
};
void PrintTo(const Balancing& c, std::ostream* os) { *os << c.name; }

class RoomWhiteBalance : public testing::TestWithParam<Balancing> {};

TEST_P(RoomWhiteBalance, DriftsTowardGreyOverASecondOrHolds)
{
    const Balancing& c = GetParam();
    support::RunDir dir(false);
    const std::string picture = dir.file("warm.png");
    cv::imwrite(picture, cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 110, 140)));
    const std::vector<Frame> frames = frames_of(picture, c.options, 1.6, c.controls);
    ASSERT_GT(frames.size(), 5u);
    // Red over green shows in V, blue under green in U.
    EXPECT_GT(frames.front().v - 128, 12);
    EXPECT_LT(frames.front().u - 128, -11);
    for (const Frame& f : frames) {
        const double cast = std::max(std::abs(f.u - 128), std::abs(f.v - 128));
        if (!c.balances) {
            EXPECT_NEAR(f.v, frames.front().v, 0.5) << "at " << f.t_ms;
        } else if (f.t_ms <= 200) {
            EXPECT_GT(cast, 4) << "at " << f.t_ms << ": no slow drift";
        } else if (f.t_ms >= 1300) {
            EXPECT_LT(cast, 1.5) << "at " << f.t_ms;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casts, RoomWhiteBalance,
    testing::Values(Balancing{"exact_camera", {}, {}, false},
                    Balancing{"automatic", {"--awb-model"}, {}, true},
                    Balancing{"held", {"--awb-model"}, {kAutoWhiteBalance + "=0"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
