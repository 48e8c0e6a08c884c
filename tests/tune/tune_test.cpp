// orvisto-tune as a user runs it: the real program on a private display,
// driven with the pointer and the keyboard, on pictures with targets of
// known colours.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/videoio.hpp>

#include "Code/vision/band.h"
#include "Code/vision/band_file.h"
#include "Code/vision/locator.h"
#include "Code/vision/ring.h"
#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/qt_slider.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;

const cv::Size kFrame(320, 240);
const cv::Scalar kBackground(180, 90, 40);  // blue, hue 109
const cv::Scalar kYellow(0, 192, 230);      // hue 25: the tracker's band finds it
const cv::Scalar kGreen(40, 200, 60);       // hue 56: it does not
const cv::Point kLeft(70, 120), kRight(250, 120);
const int kRadius = 30;
const cv::Vec3b kWhite(255, 255, 255);

struct Disc {
    cv::Point at;
    cv::Scalar colour;
};

cv::Mat picture(const std::vector<Disc>& discs)
{
    cv::Mat frame(kFrame, CV_8UC3, kBackground);
    for (const Disc& d : discs) cv::circle(frame, d.at, kRadius, d.colour, cv::FILLED);
    return frame;
}

// The smoothed HSV the tracker's locator sees at `at`.
cv::Vec3b smoothed_hsv(const cv::Mat& frame, cv::Point at)
{
    const Band& b = kBuiltInBand;
    cv::Mat hsv, mask;
    traitement(frame, hsv, mask, b.LowH, b.HighH, b.LowS, b.HighS, b.LowV, b.HighV);
    return hsv.at<cv::Vec3b>(at);
}

// The band of the exit line, if there is one.
std::optional<Band> band_in(const std::string& out)
{
    Band b{};
    if (std::sscanf(out.c_str(), "band: %d %d %d %d %d %d", &b.LowH, &b.HighH, &b.LowS, &b.HighS,
                    &b.LowV, &b.HighV)
        != 6)
        return std::nullopt;
    return b;
}

bool is(const cv::Mat& shot, cv::Point at, const cv::Vec3b& bgr)
{
    return at.x < shot.cols && at.y < shot.rows && shot.at<cv::Vec3b>(at) == bgr;
}

class TuneSession : public testing::Test {
protected:
    // Starts orvisto-tune in the run folder on `frame`, shown over and over.
    void start_on(const cv::Mat& frame, std::vector<std::string> more = {})
    {
        cv::imwrite(dir.file("scene.png"), frame);
        more.insert(more.begin(), {"--camera", dir.file("scene.png")});
        start(more);
    }
    void start(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{support::build_path("orvisto-tune")};
        argv.insert(argv.end(), args.begin(), args.end());
        tune = std::make_unique<support::Process>(argv, display.options(dir.path()));
    }

    unsigned long window(const std::string& title)
    {
        const unsigned long w = display.wait_for_window(title);
        EXPECT_NE(w, 0u) << title << " never showed; stderr: " << tune->err();
        return w;
    }

    // The window's picture once `ready` holds for it; the last one otherwise.
    template <class Ready>
    cv::Mat shot_when(unsigned long w, Ready ready)
    {
        cv::Mat shot;
        support::eventually([&] {
            shot = display.screenshot(w);
            return !shot.empty() && ready(shot);
        });
        return shot;
    }

    // A key on the camera view ends the session.
    support::ProcessResult end_with_key()
    {
        display.key(window("Camera"), "q");
        return tune->wait(20);
    }

    // "Control" once it shows all six sliders and has stopped laying them
    // out: a click beside a handle would page the slider.
    void wait_for_sliders()
    {
        control = window("Control");
        cv::Mat last;
        shot_when(control, [&](const cv::Mat& s) {
            const bool settled = support::slider_handle(s, 5).x >= 0 && s.size() == last.size()
                                 && cv::norm(s, last, cv::NORM_INF) == 0;
            last = s.clone();
            return settled;
        });
    }

    // Where the handle of slider `index` of "Control" is.
    cv::Point handle(int index)
    {
        const cv::Point at = support::slider_handle(display.screenshot(control), index);
        EXPECT_GE(at.x, 0) << "slider " << index;
        return at;
    }

    support::XvfbDisplay display;
    support::RunDir dir{false};
    std::unique_ptr<support::Process> tune;
    unsigned long control = 0;
};

TEST_F(TuneSession, DraggingASliderChangesTheMaskAndTheOverlay)
{
    start_on(picture({{kLeft, kYellow}}));
    const unsigned long binaire = window("Binaire"), camera = window("Camera");
    wait_for_sliders();
    // The tracker's band takes the yellow disc: the blue cross sits on it,
    // inside the green ring round the middle.
    const cv::Vec3b green(0, 255, 0), blue(255, 0, 0), red(0, 0, 255);
    const cv::Point ring(kFrame.width / 2, kFrame.height / 2 - rayon_centre(kFrame.height));
    const cv::Point arm(15, 0), middle(kFrame.width / 2, kFrame.height / 2);
    cv::Mat shot = shot_when(binaire, [](const cv::Mat& s) { return is(s, kLeft, kWhite); });
    ASSERT_TRUE(is(shot, kLeft, kWhite));
    EXPECT_FALSE(is(shot, kRight, kWhite));
    shot = shot_when(camera, [&](const cv::Mat& s) { return is(s, kLeft + arm, blue); });
    EXPECT_TRUE(is(shot, kLeft + arm, blue));
    EXPECT_TRUE(is(shot, ring, green));
    EXPECT_FALSE(is(shot, middle + arm, red));
    // The status line: white letters on a black strip along the bottom.
    const cv::Mat strip = shot(cv::Rect(0, kFrame.height - 18, kFrame.width, 18));
    EXPECT_TRUE(is(strip, {1, 16}, cv::Vec3b(0, 0, 0)));
    cv::Mat letters;
    cv::inRange(strip, cv::Scalar(200, 200, 200), cv::Scalar(255, 255, 255), letters);
    EXPECT_GT(cv::countNonZero(letters), 50);

    // "LowH" dragged to the right end of its groove: no hue is that high.
    const cv::Point low_h = handle(0);
    ASSERT_GE(low_h.x, 0);
    display.press(control, low_h.x, low_h.y);
    display.move_pointer(control, low_h.x + 40, low_h.y);
    display.move_pointer(control, display.window_size(control).width - 2, low_h.y);
    display.release();
    shot = shot_when(binaire, [](const cv::Mat& s) { return !is(s, kLeft, kWhite); });
    EXPECT_EQ(cv::countNonZero(shot.reshape(1) == 255), 0);
    // No target: the red cross in the middle.
    shot = shot_when(camera, [&](const cv::Mat& s) { return is(s, middle + arm, red); });
    EXPECT_TRUE(is(shot, middle + arm, red));
    EXPECT_FALSE(is(shot, kLeft + arm, blue));

    const support::ProcessResult r = end_with_key();
    EXPECT_EQ(r.status, 0);
    const std::optional<Band> band = band_in(r.out);
    ASSERT_TRUE(band) << r.out;
    EXPECT_GT(band->LowH, 30);
}

TEST_F(TuneSession, ThePrintedBandIsTheSliders)
{
    start_on(picture({{kLeft, kYellow}}));
    wait_for_sliders();
    ASSERT_NE(window("Camera"), 0u);
    // The keyboard follows a clicked handle: End and Home take it to the
    // ends of its scale.
    const struct {
        int slider;
        const char* key;
    } moves[] = {{5, "Left"}, {1, "End"}, {2, "Home"}};  // (a slider at 0 shows no groove)
    for (const auto& m : moves) {
        const cv::Point at = handle(m.slider);
        ASSERT_GE(at.x, 0);
        display.click(control, at.x, at.y);
        display.key(control, m.key);
    }

    // Closing the camera view ends the session.
    display.request_close(window("Camera"));
    const support::ProcessResult r = tune->wait(20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "band: 20 179 0 255 100 254\n"
                     "differs from the built-in band 20 30 100 255 100 255\n");
}

// --save-band writes what it prints into a file of one line, which the
// follower's reader takes back as the same band.
TEST_F(TuneSession, SaveBandWritesThePrintedBandForTheFollower)
{
    start_on(picture({{kLeft, kYellow}}), {"--save-band", dir.file("yellow.band")});
    wait_for_sliders();
    ASSERT_NE(window("Camera"), 0u);
    const cv::Point at = handle(1);
    ASSERT_GE(at.x, 0);
    display.click(control, at.x, at.y);
    display.key(control, "End");
    const support::ProcessResult r = end_with_key();
    EXPECT_EQ(r.status, 0) << r.err;
    const std::optional<Band> printed = band_in(r.out);
    ASSERT_TRUE(printed) << r.out;
    EXPECT_EQ(printed->HighH, kHueTop);
    EXPECT_EQ(support::read_file(dir.file("yellow.band")), "20 179 100 255 100 255\n");
    std::string error;
    const std::optional<Band> read = read_band_file(dir.file("yellow.band"), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, *printed);

    // A file it cannot write: the band is still printed, and status 1.
    start_on(picture({{kLeft, kYellow}}), {"--save-band", dir.file("no/such/folder/yellow.band")});
    wait_for_sliders();
    const support::ProcessResult failed = end_with_key();
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(band_in(failed.out));
    EXPECT_NE(failed.err.find("cannot write " + dir.file("no/such/folder/yellow.band")),
              std::string::npos)
        << failed.err;
}

// Ctrl-C, or a kill that asks politely, ends the session as a key does.
TEST_F(TuneSession, SigintAndSigtermEndTheSessionWithTheBandPrinted)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        start_on(picture({{kLeft, kYellow}}));
        wait_for_sliders();
        kill(tune->pid(), signal);
        const support::ProcessResult r = tune->wait(20);
        EXPECT_EQ(r.status, 0) << strsignal(signal);
        EXPECT_EQ(r.out, "band: 20 30 100 255 100 255\nsame as the built-in band\n")
            << strsignal(signal);
    }
}

TEST_F(TuneSession, ClicksTeachAndWidenTheBand)
{
    const cv::Mat frame = picture({{kLeft, kGreen}, {kRight, kYellow}});
    start_on(frame);
    const unsigned long camera = window("Camera"), binaire = window("Binaire");
    wait_for_sliders();
    shot_when(binaire, [](const cv::Mat& s) { return is(s, kRight, kWhite); });
    const cv::Point low_h = handle(0), high_h = handle(1);

    // A left click on the green disc: the band is its colour alone.
    display.click(camera, kLeft.x, kLeft.y, 1);
    cv::Mat shot = shot_when(
        binaire, [](const cv::Mat& s) { return is(s, kLeft, kWhite) && !is(s, kRight, kWhite); });
    EXPECT_TRUE(is(shot, kLeft, kWhite));
    EXPECT_FALSE(is(shot, kRight, kWhite));
    EXPECT_FALSE(is(shot, {160, 20}, kWhite));
    // The hue sliders went up with it, to green.
    shot_when(control, [&](const cv::Mat& s) { return support::slider_handle(s, 0).x > low_h.x; });
    EXPECT_GT(handle(0).x, low_h.x);
    EXPECT_GT(handle(1).x, high_h.x);

    // A right click on the yellow one widens the band to take it as well.
    display.click(camera, kRight.x, kRight.y, 3);
    shot = shot_when(binaire, [](const cv::Mat& s) { return is(s, kRight, kWhite); });
    EXPECT_TRUE(is(shot, kLeft, kWhite));
    EXPECT_TRUE(is(shot, kRight, kWhite));
    EXPECT_FALSE(is(shot, {160, 20}, kWhite));

    const support::ProcessResult r = end_with_key();
    EXPECT_EQ(r.status, 0);
    const std::optional<Band> band = band_in(r.out);
    ASSERT_TRUE(band) << r.out;
    EXPECT_TRUE(band->contains(smoothed_hsv(frame, kLeft)));
    EXPECT_TRUE(band->contains(smoothed_hsv(frame, kRight)));
    EXPECT_FALSE(band->contains(smoothed_hsv(frame, {160, 20})));
    EXPECT_NE(r.out.find("\ndiffers from the built-in band"), std::string::npos) << r.out;
}

TEST_F(TuneSession, FacesShowsTheFaceFramedWithItsColourInside)
{
    const cv::Mat photo = cv::imread(ORVISTO_FACE_PHOTO);
    ASSERT_FALSE(photo.empty());
    fs::copy_file(support::build_path("haarcascade_frontalface_alt.xml"),
                  dir.file("haarcascade_frontalface_alt.xml"));
    // The detector's own answer and the face's mean colour.
    cv::CascadeClassifier cascade(dir.file("haarcascade_frontalface_alt.xml"));
    std::vector<cv::Rect> faces;
    cascade.detectMultiScale(photo, faces, 1.1, 2, 0, {60, 60}, {500, 500});
    ASSERT_EQ(faces.size(), 1u);
    const cv::Rect f = faces[0];
    const cv::Scalar mean = cv::mean(photo(f));
    const cv::Vec3b colour(mean[0], mean[1], mean[2]);

    start_on(photo, {"--faces"});
    const unsigned long result = window("result");
    const auto pixels_of = [](const cv::Mat& s, const cv::Vec3b& c) {
        cv::Mat hits;
        cv::inRange(s, c, c, hits);
        return cv::countNonZero(hits);
    };
    const cv::Mat shot = shot_when(result, [&](const cv::Mat& s) {
        return s.cols >= f.br().x && s.rows >= f.br().y && pixels_of(s(f), colour) > f.area() / 32;
    });
    ASSERT_FALSE(shot.empty());
    // One red frame, on the face.
    const cv::Vec3b red(0, 0, 255);
    EXPECT_TRUE(is(shot, {f.x, f.y + f.height / 2}, red));
    EXPECT_TRUE(is(shot, {f.br().x, f.y + f.height / 2}, red));
    EXPECT_TRUE(is(shot, {f.x + f.width / 2, f.y}, red));
    // No red off its lines (they reach two pixels to each side): no other face.
    cv::Mat elsewhere = shot.clone();
    const cv::Rect outer(f.x - 2, f.y - 2, f.width + 5, f.height + 5);
    const cv::Rect inner(f.x + 3, f.y + 3, f.width - 5, f.height - 5);
    elsewhere(outer).setTo(cv::Scalar(0, 0, 0));
    shot(inner).copyTo(elsewhere(inner));
    EXPECT_EQ(pixels_of(elsewhere, red), 0);
    // A patch of its colour inside it.
    EXPECT_GT(pixels_of(shot(f), colour), f.area() / 32);

    // Closing the face view ends the session too.
    display.request_close(result);
    const support::ProcessResult r = tune->wait(20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "band: 20 30 100 255 100 255\nsame as the built-in band\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(TuneSession, FacesWithoutTheCascadeSaysSoAndShowsBareFrames)
{
    start_on(picture({{kLeft, kYellow}}), {"--faces"});
    const unsigned long result = window("result");
    const cv::Vec3b yellow(0, 192, 230);
    const cv::Mat shot = shot_when(result, [&](const cv::Mat& s) { return is(s, kLeft, yellow); });
    EXPECT_TRUE(is(shot, kLeft, yellow));
    EXPECT_TRUE(is(shot, {160, 120}, cv::Vec3b(180, 90, 40)));  // no overlay here

    const support::ProcessResult r = end_with_key();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "ERROR: Could not load classifier cascade\n : No such file or directory\n");
}

TEST_F(TuneSession, SimShowsTheSimulatedMountsCamera)
{
    start({"--sim"});
    const unsigned long camera = window("Camera");
    // Its 640 x 480 frames, with the tracker's ring round the middle.
    const cv::Point ring(320, 240 - rayon_centre(480));
    const cv::Mat shot =
        shot_when(camera, [&](const cv::Mat& s) { return is(s, ring, cv::Vec3b(0, 255, 0)); });
    EXPECT_EQ(shot.size(), cv::Size(640, 480));
    EXPECT_TRUE(is(shot, ring, cv::Vec3b(0, 255, 0)));

    const support::ProcessResult r = end_with_key();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "band: 20 30 100 255 100 255\nsame as the built-in band\n");
}

// The headless check on recordings of 10 frames, 6 of them with the target,
// at x 40, 60, 80, 140, 160, 180 and y 60, 70, 60, 70, 60, 70.
class TuneCheck : public testing::Test {
protected:
    std::vector<cv::Mat> footage() const
    {
        std::vector<cv::Mat> frames;
        for (int i = 0; i < 10; ++i) {
            std::vector<Disc> discs;
            if (i % 5 < 3) discs.push_back({{40 + 20 * i, 60 + (i % 2) * 10}, kYellow});
            frames.push_back(picture(discs));
        }
        return frames;
    }
    // Run headless: no display at all.
    support::ProcessResult check(const std::string& source) const
    {
        support::ProcessOptions headless;
        headless.unset.push_back("DISPLAY");
        return support::run({support::build_path("orvisto-tune"), "--check", source}, headless);
    }
    support::RunDir dir{false};
};

TEST_F(TuneCheck, CountsTheFramesOfASequenceWithATargetAndTheCentroidsSpread)
{
    fs::create_directory(dir.file("frames"));
    const std::vector<cv::Mat> frames = footage();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%02zu.png", i);
        cv::imwrite(dir.file(name), frames[i]);
    }
    const std::string pattern = dir.file("frames/%02d.png");
    const support::ProcessResult r = check(pattern);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "checked " + pattern
                         + " with the tracker's band 20 30 100 255 100 255\n"
                           "frames: 10\n"
                           "target found in 6 of 10 frames\n"
                           "centroid x 40..180 (mean 110.0, sd 52.6)\n"
                           "centroid y 60..70 (mean 65.0, sd 5.0)\n");
}

TEST_F(TuneCheck, CountsTheFramesOfAVideoFile)
{
    const std::string take = dir.file("take.avi");
    {
        cv::VideoWriter writer(take, cv::CAP_OPENCV_MJPEG,
                               cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, kFrame);
        ASSERT_TRUE(writer.isOpened());
        for (const cv::Mat& frame : footage()) writer.write(frame);
    }
    const support::ProcessResult r = check(take);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nframes: 10\ntarget found in 6 of 10 frames\n"), std::string::npos)
        << r.out;
}

// Damage that stops a 150-frame recording early, done to its bytes.
struct Damage {
    const char* name;
    const char* file;
    int api, fourcc;
    void (*spoil)(std::string& bytes);
    const char* announced;  // "about " for a count worked out from the duration
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// A few bits flipped inside the second frame's JPEG data.
void flip_bits_in_the_second_frame(std::string& bytes)
{
    const std::size_t first = bytes.find("00dc");
    const std::size_t second = bytes.find("00dc", first + 1);
    ASSERT_NE(second, std::string::npos);
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + second + 4, 4);
    const std::size_t middle = second + 8 + size / 2;
    for (int k = 0; k < 4; ++k) bytes[middle + 7 * k] ^= 0x10;
}

// A copy that broke off half way.
void cut_in_half(std::string& bytes) { bytes.resize(bytes.size() / 2); }

class TuneCheckDamaged : public TuneCheck, public testing::WithParamInterface<Damage> {};

TEST_P(TuneCheckDamaged, SaysHowManyOfTheAnnouncedFramesItRead)
{
    const Damage& d = GetParam();
    const std::string take = dir.file(d.file);
    {
        cv::VideoWriter writer(take, d.api, d.fourcc, 30, kFrame);
        ASSERT_TRUE(writer.isOpened());
        const std::vector<cv::Mat> frames = footage();
        for (int i = 0; i < 150; ++i) writer.write(frames[i % frames.size()]);
    }
    std::string bytes = support::read_file(take);
    d.spoil(bytes);
    std::ofstream(take, std::ios::binary | std::ios::trunc) << bytes;
    // What the video library itself still reads of it.
    cv::VideoCapture capture(take);
    ASSERT_EQ(capture.get(cv::CAP_PROP_FRAME_COUNT), 150);
    int readable = 0;
    for (cv::Mat frame; capture.read(frame);) ++readable;
    ASSERT_GT(readable, 0);
    ASSERT_LT(readable, 140) << "the damage stops the reading early";

    const support::ProcessResult r = check(take);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvisto-tune: " + take + " stops after " + std::to_string(readable)
                         + " of the " + d.announced
                         + "150 frames it announces: damaged or cut short\n");
    EXPECT_NE(r.out.find("\nframes: " + std::to_string(readable) + "\n"), std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, TuneCheckDamaged,
    testing::Values(Damage{"flipped_bits_avi", "take.avi", cv::CAP_OPENCV_MJPEG,
                           cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                           flip_bits_in_the_second_frame, ""},
                    // Matroska keeps no frame count: the one announced is estimated.
                    Damage{"cut_short_mkv", "take.mkv", cv::CAP_FFMPEG,
                           cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), cut_in_half, "about "}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole Matroska capture of 30 frames whose duration says 1.066 s, as a
// camera's capture may (its first frame late, its last held): the 32 frames
// the video library works out are an estimate, and the file is whole. It
// lies under /dev/shm, a file there as anywhere.
TEST_F(TuneCheck, AMatroskaCountOffByAFewFramesIsNoDamage)
{
    support::RunDir shm(false);  // only for a unique name
    const std::string take =
        "/dev/shm/orvisto-check-" + fs::path(shm.path()).filename().string() + ".mkv";
    {
        cv::VideoWriter writer(take, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                               30, kFrame);
        ASSERT_TRUE(writer.isOpened());
        const std::vector<cv::Mat> frames = footage();
        for (int i = 0; i < 30; ++i) writer.write(frames[i % frames.size()]);
    }
    // The segment's Duration element, an 8-byte float in milliseconds.
    std::string bytes = support::read_file(take);
    const std::string duration("\x44\x89\x88", 3);
    const std::size_t at = bytes.find(duration);
    ASSERT_NE(at, std::string::npos);
    const double ms = 1066;
    std::uint64_t raw = 0;
    std::memcpy(&raw, &ms, sizeof raw);
    for (int i = 0; i < 8; ++i) bytes[at + 3 + i] = static_cast<char>(raw >> (56 - 8 * i));
    std::ofstream(take, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(cv::VideoCapture(take).get(cv::CAP_PROP_FRAME_COUNT), 32);

    const support::ProcessResult r = check(take);
    fs::remove(take);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("checked " + take + " with", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nframes: 30\n"), std::string::npos) << r.out;
}

struct CommandLine {
    const char* name;
    std::vector<std::string> args;  // "@x": the file x of the run folder
    int status;
    const char* out;  // what standard output starts with
    const char* err;  // what standard error starts with, or is when it fails; "@" as above
};
void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

class TuneCommandLine : public testing::TestWithParam<CommandLine> {};

TEST_P(TuneCommandLine, AnswersWithoutAWindow)
{
    const CommandLine& c = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir(false);
    std::ofstream(dir.file("notes.png")) << "plain text, not a picture\n";
    const auto in_dir = [&](std::string s) {
        for (std::size_t at; (at = s.find('@')) != std::string::npos;)
            s.replace(at, 1, dir.path() + "/");
        return s;
    };

    std::vector<std::string> argv{support::build_path("orvisto-tune")};
    for (const std::string& arg : c.args) argv.push_back(in_dir(arg));
    support::Process tune(argv, display.options(dir.path()));
    bool window_seen = false;
    EXPECT_TRUE(support::eventually(
        [&] {
            for (const char* title : {"Control", "Camera", "Binaire", "HSV"})
                window_seen = window_seen || !display.windows_named(title).empty();
            return !tune.running();
        },
        30));
    const support::ProcessResult r = tune.wait(1);

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind(in_dir(c.err), 0), 0u) << r.err;
    if (*c.out == '\0') {
        EXPECT_EQ(r.out, "");
    }
    if (*c.err == '\0' || c.status == 1) {
        EXPECT_EQ(r.err, in_dir(c.err));
    }
    EXPECT_FALSE(window_seen);
}

const std::string kUsage = "usage: " + support::build_path("orvisto-tune") + " [--camera SOURCE";
// A mistake's line, naming the option, over the usage.
const std::string kUnknown = "orvisto-tune: unknown option --fast\n" + kUsage;
const std::string kValueMissing = "orvisto-tune: --check needs a value\n" + kUsage;
const std::string kCheckACamera =
    "orvisto-tune: --check reads a video file or an image sequence, not a camera\n" + kUsage;

INSTANTIATE_TEST_SUITE_P(
    Cases, TuneCommandLine,
    testing::Values(
        CommandLine{
            "no_camera", {"--camera", "9999"}, 1, "", "orvisto-tune: cannot open camera 9999\n"},
        CommandLine{"missing_file",
                    {"--camera", "@gone.mp4"},
                    1,
                    "",
                    "orvisto-tune: cannot open @gone.mp4\n"},
        CommandLine{"not_a_picture",
                    {"--camera", "@notes.png"},
                    1,
                    "",
                    "orvisto-tune: no frame from @notes.png\n"},
        CommandLine{"check_missing",
                    {"--check", "@frames/%03d.png"},
                    1,
                    "",
                    "orvisto-tune: cannot open @frames/%03d.png\n"},
        CommandLine{"check_camera", {"--check", "1"}, 2, "", kCheckACamera.c_str()},
        CommandLine{"unknown_option", {"--fast"}, 2, "", kUnknown.c_str()},
        CommandLine{"value_missing", {"--check"}, 2, "", kValueMissing.c_str()},
        CommandLine{"help", {"--help"}, 0, kUsage.c_str(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
