// The room's effects on orvisto-desk's mount camera, each measured in the
// frames a program reads through OpenCV's V4L2 backend and in the desk's
// trace against what it stands for: the sticky note's place and size, the
// light's level and tint, the approaching and the half-hidden target, the
// smear of a turn.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/desk/desk_trace.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

using desk_test::read_trace;
using desk_test::Row;
using support::build_path;

constexpr double kTargetRadius = 25;
const double kTargetArea = M_PI * kTargetRadius * kTargetRadius;
const double kFocal = 320 / std::tan(M_PI / 6);  // the mount camera's, in pixels
const cv::Point2d kCentre(320, 240);

struct Frame {
    cv::Mat bgr;
    Row row;  // the trace's row of its capture
};

using TraceDone = std::function<bool(const std::vector<Row>&)>;

// The grabber's lines so far: a frame's stamp and its file each.
std::size_t lines_of(const std::string& out)
{
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
}

// How a grab ends: after its frames, or once the trace shows `done`; with
// `cue_events` the desk's events (--at-signal) are cued once the grabber
// has kept a second of frames, however slow the start.
struct Ending {
    TraceDone done;
    bool cue_events = false;
};

// The mount camera's frames with their trace rows, from the grabber on the
// desk given `options`: `frames` of them at most, ended as `ending` says.
// `before` is what the desk's command does before the grabber starts: a
// shell line, $0 the port writer, $2 the grabber's folder ("" for nothing).
std::vector<Frame> grab_until(std::vector<std::string> options, int frames,
                              const std::string& before, const Ending& ending)
{
    const TraceDone& done = ending.done;
    support::RunDir dir(false);
    const std::string trace = dir.file("trace.csv");
    std::vector<std::string> argv{
        build_path("orvisto-desk"), "--board", "virtual", "--latency", "0", "--trace", trace};
    if (ending.cue_events) options.push_back("--at-signal");
    argv.insert(argv.end(), options.begin(), options.end());
    const std::string script = (before.empty() ? "" : before + "\n") + "exec \"$1\" \"$2\" \"$3\"";
    for (const std::string& a :
         {std::string("--"), std::string("/bin/sh"), std::string("-c"), script,
          std::string(DESK_PORT_WRITER), std::string(DESK_FRAME_GRABBER), dir.path(),
          std::to_string(frames)})
        argv.push_back(a);
    support::Process p(argv);
    if (done) {
        // The events start once the grabber has kept a second of frames.
        const std::function<bool()> cue =
            ending.cue_events ? std::function<bool()>([&] { return lines_of(p.out()) >= 30; })
                              : nullptr;
        desk_test::watch_desk_run(
            p, cue, [&] { return done(read_trace(trace)); }, 90);
    }
    const support::ProcessResult r = p.wait(90);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<Row> rows = read_trace(trace);
    std::vector<Frame> out;
    std::istringstream lines(r.out);
    double stamp;
    std::string file;
    while (lines >> stamp >> file) {
        // The row's time follows the buffer's stamp by the capture thread's
        // scheduling, well within a frame.
        const auto nearest =
            std::min_element(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                return std::abs(a.t - stamp) < std::abs(b.t - stamp);
            });
        if (nearest == rows.end() || std::abs(nearest->t - stamp) > 0.010) continue;
        out.push_back({cv::imread(file, cv::IMREAD_COLOR), *nearest});
    }
    // Most of the frames the grabber kept.
    EXPECT_GE(out.size(), lines_of(r.out) * 3 / 4) << r.out << r.err;
    if (!done) {
        EXPECT_EQ(lines_of(r.out), static_cast<std::size_t>(frames));
    }
    return out;
}

std::vector<Frame> grab(const std::vector<std::string>& options, int frames,
                        const std::string& before = "")
{
    return grab_until(options, frames, before, {});
}

// Frames from before the desk's events to `seconds` past their start
// (--at 0, --light-at 0 make them start there). The cases' spans past the
// events are those their runs of a fixed length had from events at 3 s.
std::vector<Frame> grab_past_events(const std::vector<std::string>& options, double seconds)
{
    const TraceDone past = [=](const std::vector<Row>& rows) {
        return !rows.empty() && rows.back().events_s
               && rows.back().t >= *rows.back().events_s + seconds;
    };
    return grab_until(options, 30 * 60, "", {past, true});
}

// When the desk's events began, in the trace's time, as the last frame's row
// says.
double events_of(const std::vector<Frame>& frames)
{
    return frames.empty() || !frames.back().row.events_s ? NAN : *frames.back().row.events_s;
}

// The tracker's colour band: hue 20 to 30, saturation and value from 100.
cv::Mat band_of(const cv::Mat& bgr)
{
    cv::Mat hsv, band;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(20, 100, 100), cv::Scalar(30, 255, 255), band);
    return band;
}

// How much of the target's colour a pixel holds: its green over its blue,
// which the scene's greys have none of and none of its colours more of.
double yellow_weight(const cv::Vec3b& p) { return std::clamp((p[1] - p[0]) / 220.0, 0.0, 1.0); }

struct Blob {
    cv::Point2d centre;
    double area;  // in whole pixels of the colour, its edges' shares summed
};

// The band's connected pieces, largest first.
std::vector<Blob> blobs_of(const cv::Mat& bgr)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(band_of(bgr), labels, stats, centroids);
    std::vector<Blob> blobs;
    for (int i = 1; i < n; ++i) {
        constexpr int kEdge = 3;
        const cv::Rect box = cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT) - kEdge,
                                      stats.at<int>(i, cv::CC_STAT_TOP) - kEdge,
                                      stats.at<int>(i, cv::CC_STAT_WIDTH) + 2 * kEdge,
                                      stats.at<int>(i, cv::CC_STAT_HEIGHT) + 2 * kEdge)
                             & cv::Rect(0, 0, bgr.cols, bgr.rows);
        double area = 0;
        for (int y = box.y; y < box.br().y; ++y)
            for (int x = box.x; x < box.br().x; ++x) area += yellow_weight(bgr.at<cv::Vec3b>(y, x));
        blobs.push_back({{centroids.at<double>(i, 0), centroids.at<double>(i, 1)}, area});
    }
    std::sort(blobs.begin(), blobs.end(),
              [](const Blob& a, const Blob& b) { return a.area > b.area; });
    return blobs;
}

struct NoteCase {
    const char* name;
    const char* option;   // --distractor, or --room
    const char* message;  // where the mount is sent first, or null: at rest
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class RoomNote : public testing::TestWithParam<NoteCase> {};

// The sticky note, in the target's colour and a third of its area, is where
// the trace says, left of the rest view's centre and above it; and still in
// view with the mount on the step's target, a third of the frame right.
TEST_P(RoomNote, IsInViewWhereTheTraceSaysAndAThirdOfTheTarget)
{
    const NoteCase& c = GetParam();
    const std::string before =
        c.message ? std::string("\"$0\" open /dev/ttyACM0 '") + c.message + "' && sleep 0.3" : "";
    // A second of frames: the room's exposure and white balance settle
    // within it, and the last frame is measured.
    const std::vector<Frame> frames = grab({c.option}, 30, before);
    ASSERT_FALSE(frames.empty());
    const Frame& last = frames.back();
    ASSERT_TRUE(last.row.distractor_x && last.row.distractor_y) << "out of view";
    if (!c.message) {
        EXPECT_LT(*last.row.distractor_x, -40);
        EXPECT_LT(*last.row.distractor_y, -10);
    }
    const cv::Point2d note = kCentre + cv::Point2d(*last.row.distractor_x, *last.row.distractor_y);
    const std::vector<Blob> blobs = blobs_of(last.bgr);
    const auto found = std::find_if(blobs.begin(), blobs.end(), [&](const Blob& b) {
        return std::hypot(b.centre.x - note.x, b.centre.y - note.y) < 2;
    });
    ASSERT_NE(found, blobs.end()) << "no note at " << note << " in " << blobs.size() << " blobs";
    // Its area where the scene faces the camera (turned, the view stretches
    // it toward the frame's edge), against the target's in the same frame:
    // the room's camera (noise, exposure, blur) widens both alike.
    if (!c.message) {
        ASSERT_TRUE(last.row.err_x && last.row.err_y) << "no target";
        const cv::Point2d target = kCentre + cv::Point2d(*last.row.err_x, *last.row.err_y);
        const auto disc = std::find_if(blobs.begin(), blobs.end(), [&](const Blob& b) {
            return std::hypot(b.centre.x - target.x, b.centre.y - target.y) < 2;
        });
        ASSERT_NE(disc, blobs.end()) << "no target at " << target;
        EXPECT_NEAR(found->area / disc->area, 1.0 / 3, 0.15 / 3);
        EXPECT_NEAR(disc->area / kTargetArea, 1, 0.15);
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, RoomNote,
                         testing::Values(NoteCase{"at_rest", "--distractor", nullptr},
                                         NoteCase{"on_the_steps_target", "--distractor",
                                                  "78.95\n100\n"},
                                         NoteCase{"in_the_room", "--room", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

cv::Scalar mean_of(const std::vector<Frame>& frames, double from, double to)
{
    cv::Scalar sum;
    int n = 0;
    for (const Frame& f : frames)
        if (f.row.t >= from && f.row.t < to) {
            sum += cv::mean(f.bgr);
            ++n;
        }
    EXPECT_GT(n, 0) << "no frame from " << from << " s to " << to << " s";
    return n ? sum / n : sum;
}

// The lamp switched off: a stop darker, the picture's mean halved.
TEST(RoomLight, OffHalvesThePicturesBrightness)
{
    const std::vector<Frame> frames = grab_past_events({"--light", "off", "--light-at", "0"}, 1.55);
    const double at = events_of(frames);
    const cv::Scalar before = mean_of(frames, 0, at), after = mean_of(frames, at + 0.15, 99);
    const double b = (before[0] + before[1] + before[2]) / 3,
                 a = (after[0] + after[1] + after[2]) / 3;
    EXPECT_NEAR(a / b, 0.5, 0.05) << "before " << b << ", after " << a;
}

// Daylight to lamplight with the white balance kept: red up, blue down, as
// a 3000 K light looks to a camera balanced for 5000 K (red x1.27, blue
// x0.66, green kept).
TEST(RoomLight, WarmRaisesRedOverBlue)
{
    const std::vector<Frame> frames =
        grab_past_events({"--light", "warm", "--light-at", "0"}, 3.55);
    const double at = events_of(frames);
    const cv::Scalar before = mean_of(frames, 0, at), after = mean_of(frames, at + 2.05, 99);
    const double ratio = (after[2] / after[0]) / (before[2] / before[0]);
    EXPECT_NEAR(ratio, 1.27 / 0.66, 0.1 * 1.27 / 0.66);
    EXPECT_NEAR(after[1] / before[1], 1, 0.05);
}

// A window at the scene's left: a stop brighter from its right edge to its
// left across the scene's width (2560 px), so at rest the frame's left
// quarter is lit 2^(480/2560) as much as its right quarter, next to the
// same view in the desk's even light.
TEST(RoomLight, WindowBrightensTheSceneTowardItsLeft)
{
    const std::vector<Frame> window = grab({"--light", "window"}, 3), even = grab({}, 3);
    ASSERT_FALSE(window.empty() || even.empty());
    const auto lit = [&](int x) {
        const cv::Rect quarter(x, 0, 160, 480);
        const cv::Scalar w = cv::mean(window.back().bgr(quarter)),
                         e = cv::mean(even.back().bgr(quarter));
        return (w[0] + w[1] + w[2]) / (e[0] + e[1] + e[2]);
    };
    EXPECT_NEAR(lit(0) / lit(480), std::exp2(480.0 / 2560), 0.02);
    EXPECT_GT(lit(0), 1);
    EXPECT_LT(lit(480), 1);
}

// The target comes nearer: its radius doubles over 3 s, in the frames as in
// the trace.
TEST(RoomTarget, ApproachDoublesItsRadius)
{
    const std::vector<Frame> frames = grab_past_events({"--target", "approach", "--at", "0"}, 3.85);
    ASSERT_FALSE(frames.empty());
    const double at = events_of(frames);
    for (const Frame& f : frames) {
        const std::vector<Blob> blobs = blobs_of(f.bgr);
        ASSERT_FALSE(blobs.empty()) << "at " << f.row.t;
        EXPECT_NEAR(std::sqrt(blobs[0].area / M_PI), f.row.target_radius,
                    0.05 * f.row.target_radius)
            << "at " << f.row.t;
    }
    EXPECT_NEAR(frames.front().row.target_radius, kTargetRadius, 0.5);
    ASSERT_GT(frames.back().row.t, at + 3);
    EXPECT_NEAR(frames.back().row.target_radius, 2 * kTargetRadius, 0.5);
}

// An edge slides over the target and back: never under half of it hidden,
// half at the most, and what the trace says is what the frame shows, next
// to the whole disc before the edge comes.
TEST(RoomTarget, HalfHidesUpToHalfAsTheTraceSays)
{
    const std::vector<Frame> frames = grab_past_events({"--target", "half", "--at", "0"}, 1.55);
    ASSERT_FALSE(frames.empty());
    ASSERT_LT(frames.front().row.t, events_of(frames));
    const double whole = blobs_of(frames.front().bgr).at(0).area;
    EXPECT_NEAR(whole / kTargetArea, 1, 0.08);
    double least = 1;
    for (const Frame& f : frames) {
        const std::vector<Blob> blobs = blobs_of(f.bgr);
        ASSERT_FALSE(blobs.empty()) << "at " << f.row.t;
        EXPECT_GE(f.row.visible_share, 0.5) << "at " << f.row.t;
        // The edge's antialiased rim makes up to 0.03; a frame matched to its
        // row a capture thread's wake-up late (a slow, sanitized build) up to
        // 0.02 more, the share changing by one a second.
        EXPECT_NEAR(blobs[0].area / whole, f.row.visible_share, 0.06) << "at " << f.row.t;
        least = std::min(least, f.row.visible_share);
    }
    EXPECT_LT(least, 0.56);
    EXPECT_EQ(frames.back().row.visible_share, 1);
}

// How far the target is smeared horizontally: from the spread of its
// colour along x, the disc's own (a quarter of its squared half width)
// taken away, as a box of length L adds L^2/12.
double smear_px(const cv::Mat& bgr, cv::Point2d near, double half_width)
{
    double weight = 0, sum = 0, squares = 0;
    for (int y = std::max(0, cvRound(near.y) - 40); y < std::min(bgr.rows, cvRound(near.y) + 40);
         ++y)
        for (int x = std::max(0, cvRound(near.x) - 120);
             x < std::min(bgr.cols, cvRound(near.x) + 120); ++x) {
            const double w = yellow_weight(bgr.at<cv::Vec3b>(y, x));
            if (w < 0.04) continue;
            weight += w;
            sum += w * x;
            squares += w * x * x;
        }
    if (weight <= 0) return 0;
    const double mean = sum / weight;
    const double spread = squares / weight - mean * mean - half_width * half_width / 4;
    return std::sqrt(std::max(0.0, 12 * spread));
}

class RoomBlur : public testing::TestWithParam<int> {};

// The mount turning at a known speed smears the target over the angle it
// turns in the exposure (1/60 s): at the target's place in the frame, that
// angle's length there, within a fifth. The step's target before its step
// stands at the rest view's centre, on the scene's greys.
TEST_P(RoomBlur, ATurnSmearsTheTargetOverItsAngleInTheExposure)
{
    const int speed = GetParam();
    constexpr double kExposure = 1.0 / 60;
    constexpr double kRest = 100, kTurned = 120;
    const double turned = speed * kExposure;
    // Five turns, there and back, once the grabber has kept ten frames: at
    // the higher speed each lasts about two frames, and a slow run (the
    // sanitizers) still exposes some wholly.
    std::string turns = "until [ -e \"$2/0009.png\" ]; do sleep 0.02; done";
    const std::vector<const char*> tos{"120", "100", "120", "100", "120"};
    for (const char* to : tos)
        turns += std::string("; \"$0\" open /dev/ttyACM0 '") + to + "\n100\n'; sleep 0.5";
    // Until the last turn's half second has passed, as the grabber's own end
    // would have come after it.
    const TraceDone turned_all = [&](const std::vector<Row>& rows) {
        const auto last = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return r.messages >= static_cast<long>(tos.size());
        });
        return last != rows.end() && rows.back().t >= last->t + 0.5;
    };
    const std::vector<Frame> frames = grab_until(
        {"--blur", "--servo-speed", std::to_string(speed), "--target", "step", "--at", "100"},
        30 * 60, "( " + turns + " ) &", {turned_all});
    int measured = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const Row& row = frames[i].row;
        // Only those exposed wholly while turning: left (pan rising) from
        // the rest pose, or right back to it.
        const double sign = row.pan < frames[i - 1].row.pan ? 1 : -1;
        const bool turning =
            row.pan != frames[i - 1].row.pan && row.pan > kRest && row.pan < kTurned
            && (sign > 0 ? row.pan <= kTurned - turned : row.pan >= kRest + turned);
        if (!turning || !row.seen) continue;
        const cv::Point2d at = kCentre + cv::Point2d(*row.err_x, *row.err_y);
        // Turning right (pan falling), the target moves left in the frame:
        // where it was at the exposure's start is that angle further right.
        const double angle = std::atan(*row.err_x / kFocal);
        const double expected =
            kFocal * std::abs(std::tan(angle + sign * turned * M_PI / 180) - std::tan(angle));
        // Off the view's axis the scene is stretched across, the disc too.
        const double half_width = kTargetRadius / std::pow(std::cos(angle), 2);
        EXPECT_NEAR(smear_px(frames[i].bgr, at, half_width), expected, 0.2 * expected)
            << "at " << row.t << ", pan " << row.pan;
        ++measured;
    }
    EXPECT_GE(measured, 2);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RoomBlur, testing::Values(150, 300),
                         [](const auto& info) { return std::to_string(info.param) + "_deg_s"; });

// Every effect of the room on, with a light event and a target of its own
// under way: the mount's camera passes v4l2-compliance, streaming included.
TEST(RoomCamera, PassesTheComplianceTestsWithEveryEffectOn)
{
    if (support::run({"sh", "-c", "command -v v4l2-compliance"}, {}, 10).status != 0)
        GTEST_SKIP() << "v4l2-compliance (v4l-utils) is not installed";
    const support::ProcessResult r =
        support::run({build_path("orvisto-desk"), "--board", "virtual", "--room", "--light", "warm",
                      "--light-at", "0.5", "--target", "half", "--at", "0.5", "--",
                      "v4l2-compliance", "-d", "/dev/video2", "-s"},
                     {}, 120);
    std::smatch total;
    ASSERT_TRUE(std::regex_search(
        r.out, total,
        std::regex(R"(Total for uvcvideo device \S+: (\d+), Succeeded: (\d+), Failed: (\d+))")))
        << r.out << r.err;
    EXPECT_EQ(total[3], "0") << r.out;
    EXPECT_NE(r.out.find("test MMAP (select): OK"), std::string::npos) << r.out;
}

}  // namespace
