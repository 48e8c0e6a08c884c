// V4L2's own tools under orvisto-webcam, as they stand: the compliance suite
// on every node of every machine, v4l2-ctl's listings and capture, and
// ffmpeg's v4l2 input.
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

// The shell's own lookup exits with 0 when the tool is found. The name is pasted into the command
// line unquoted, so pass plain tool names only.
bool installed(const std::string& tool)
{
    return support::run({"sh", "-c", "command -v " + tool}, {}, 10).status == 0;
}

// Every effect of a real room's camera, on request.
const std::vector<std::string> kRoomEffects = {"--noise", "--exposure-model", "--awb-model"};

support::ProcessResult under_webcam(const std::string& layout,
                                    const std::vector<std::string>& command,
                                    const std::string& cwd = {},
                                    const support::ProcessOptions& env = {},
                                    const std::vector<std::string>& effects = {})
{
    std::vector<std::string> argv{support::build_path("orvisto-webcam"), "--layout", layout};
    argv.insert(argv.end(), effects.begin(), effects.end());
    argv.push_back("--");
    argv.insert(argv.end(), command.begin(), command.end());
    support::ProcessOptions options = env;
    options.cwd = cwd;
    return support::run(argv, options, 240);
}

// The compliance suite streams 60 frames in each of its three streaming
// tests and checks each frame, not the pace they come at: a sensor at
// 333 fps, where the node says 30, gives it as many in a tenth of the time.
// (Its first frame, drawn while the next captures are due, then comes some
// sequence numbers ahead, and a slow build drops frames it cannot draw in
// time: warnings, as any dropped frame is.)
support::ProcessOptions fast_sensor()
{
    support::ProcessOptions options;
    options.env.emplace_back("ORVISTO_WEBCAM_FRAME_PERIOD_MS", "3");
    return options;
}

struct NodeCase {
    const char* layout;
    int node;
    bool metadata;
    bool room = false;  // with every effect of a real room's camera
};
std::string name_of(const NodeCase& c)
{
    return std::string(c.layout) + "_video" + std::to_string(c.node) + (c.room ? "_room" : "");
}
void PrintTo(const NodeCase& c, std::ostream* os) { *os << name_of(c); }

// The compliance tests allowed to fail, with why: none is a difference
// from uvcvideo that the emulation could mend.
const std::map<std::string, std::string> kMetadataExceptions = {
    // v4l2-compliance excuses a capture node without inputs only when it has
    // a media controller; uvcvideo registers /dev/mediaN, the emulation has none.
    {"VIDIOC_G/S/ENUMINPUT", "no media controller node is emulated"},
};

class Compliance : public testing::TestWithParam<NodeCase> {};

TEST_P(Compliance, NoTestFails)
{
    if (!installed("v4l2-compliance"))
        GTEST_SKIP() << "v4l2-compliance (v4l-utils) is not installed";
    const NodeCase& c = GetParam();
    const support::ProcessResult r = under_webcam(
        c.layout, {"v4l2-compliance", "-d", "/dev/video" + std::to_string(c.node), "-s"}, {},
        // The room's camera at its own pace: its exposure sets the frame rate.
        c.room ? support::ProcessOptions{} : fast_sensor(),
        c.room ? kRoomEffects : std::vector<std::string>{});
    std::smatch total;
    ASSERT_TRUE(std::regex_search(
        r.out, total,
        std::regex(R"(Total for uvcvideo device \S+: (\d+), Succeeded: (\d+), Failed: (\d+))")))
        << r.out << r.err;
    std::set<std::string> failed;
    const std::regex failure(R"(\ttest (.+): FAIL)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), failure), end; it != end; ++it)
        failed.insert((*it)[1]);
    for (const std::string& test : failed)
        EXPECT_TRUE(c.metadata && kMetadataExceptions.count(test)) << "failed: " << test << "\n"
                                                                   << r.out;
    EXPECT_EQ(std::stoul(total[3]), failed.size()) << r.out;
    // The streaming tests ran.
    if (!c.metadata)
        EXPECT_NE(r.out.find("test MMAP (select): OK"), std::string::npos) << r.out;
    else
        EXPECT_NE(r.out.find("test MMAP (no poll): OK"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Nodes, Compliance,
                         testing::Values(NodeCase{"desktop", 0, false},
                                         NodeCase{"desktop", 1, true}, NodeCase{"laptop", 0, false},
                                         NodeCase{"laptop", 1, true}, NodeCase{"laptop", 2, false},
                                         NodeCase{"laptop", 3, true}, NodeCase{"legacy", 0, false},
                                         NodeCase{"legacy", 1, false},
                                         NodeCase{"desktop", 0, false, true}),
                         [](const auto& info) { return name_of(info.param); });

struct Listing {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> shows;
};

class V4l2Ctl : public testing::TestWithParam<Listing> {};

TEST_P(V4l2Ctl, Shows)
{
    if (!installed("v4l2-ctl")) GTEST_SKIP() << "v4l2-ctl (v4l-utils) is not installed";
    std::vector<std::string> command{"v4l2-ctl"};
    command.insert(command.end(), GetParam().args.begin(), GetParam().args.end());
    const support::ProcessResult r = under_webcam("laptop", command);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // These are plain substring searches over the whole output, so an entry with line breaks in it
    // also fixes which lines follow one another.
    for (const std::string& line : GetParam().shows)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The list_devices entries tie each camera to its two nodes in order. "Integrated Camera:
// Integrated C" is cut at 31 characters because V4L2's card field holds 32 bytes with the
// terminating null.
INSTANTIATE_TEST_SUITE_P(
    Listings, V4l2Ctl,
    testing::Values(Listing{"all",
                            {"-d", "/dev/video2", "--all"},
                            {"Driver name      : uvcvideo",
                             "Card type        : USB 2.0 Camera: USB 2.0 Camera", "User Controls",
                             "Camera Controls", "auto_exposure 0x009a0901 (menu)",
                             "Frames per second: 30.000"}},
                    Listing{"list_devices",
                            {"--list-devices"},
                            {"Integrated Camera: Integrated C "
                             "(usb-0000:00:14.0-5):\n\t/dev/video0\n\t/dev/video1\n",
                             "USB 2.0 Camera: USB 2.0 Camera "
                             "(usb-0000:00:14.0-2):\n\t/dev/video2\n\t/dev/video3\n"}},
                    Listing{"list_formats_ext",
                            {"-d", "/dev/video0", "--list-formats-ext"},
                            {"'YUYV' (YUYV 4:2:2)", "'MJPG' (Motion-JPEG, compressed)",
                             "Size: Discrete 1280x720", "Interval: Discrete 0.033s (30.000 fps)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(V4l2CtlStream, ThirtyWholeFrames)
{
    if (!installed("v4l2-ctl")) GTEST_SKIP() << "v4l2-ctl (v4l-utils) is not installed";
    support::RunDir dir(false);
    const support::ProcessResult r = under_webcam("desktop",
                                                  {"v4l2-ctl", "-d", "/dev/video0", "--stream-mmap",
                                                   "--stream-count=30", "--stream-to=frames.yuyv"},
                                                  dir.path());
    // YUYV takes two bytes a pixel, so a frame is 614,400 bytes and the file 18,432,000; a single
    // short frame changes the sum. The marks are counted in both output streams, so it doesn't
    // matter which one the tool writes them to.
    EXPECT_EQ(r.status, 0) << r.err;
    // 30 YUYV frames of 640 x 480, each whole.
    EXPECT_EQ(support::read_file(dir.file("frames.yuyv")).size(), 30u * 640 * 480 * 2);
    // v4l2-ctl prints a '<' for each frame dequeued.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '<')
                  + std::count(r.err.begin(), r.err.end(), '<'),
              30)
        << r.out << r.err;
}

TEST(FfmpegV4l2, CapturesFrames)
{
    if (!installed("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    support::RunDir dir(false);
    // The options before -i set up the capture and those after it the output. Raw video has no
    // container around it, so the file's size is the frames' bytes alone.
    const support::ProcessResult r =
        under_webcam("desktop",
                     {"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "v4l2", "-input_format",
                      "yuyv422", "-video_size", "640x480", "-i", "/dev/video0", "-frames:v", "5",
                      "-f", "rawvideo", "frames.yuyv"},
                     dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // Five frames of 614,400 bytes make 3,072,000.
    EXPECT_EQ(support::read_file(dir.file("frames.yuyv")).size(), 5u * 640 * 480 * 2) << r.err;
}

}  // namespace
