// The command line: which source, which mode.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tune/tune_options.h"

namespace {

// One command line and what it must give. When ok is false, only the refusal and its message are
// checked, so the fields after ok are mere fillers in those rows.
struct Line {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    TuneOptions::Mode mode;
    Source::Kind kind;
    int index;
    std::string path;
    bool faces;
};
void PrintTo(const Line& l, std::ostream* os) { *os << l.name; }

class ParseOptions : public testing::TestWithParam<Line> {};

TEST_P(ParseOptions, ReadsTheSourceAndTheMode)
{
    const Line& l = GetParam();
    std::vector<char*> argv{const_cast<char*>("orvisto-tune")};
    // The pointers lead into the strings of the parameter, which outlive the call. The casts are
    // there because argv has the type main gives it, char* without const.
    for (const std::string& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
    // Starts from the defaults, which the row without arguments checks: tune mode, camera 1, no
    // path, no faces.
    TuneOptions o;
    const option_table::Parse parsed = parse_options(static_cast<int>(argv.size()), argv.data(), o);
    // Help is not an error, so the --help row has ok true and goes on to the checks below, where
    // the options must still hold their defaults.
    const bool ok = parsed.outcome != option_table::Outcome::error;

    // Stops here on a mismatch, since the remaining checks make sense only when the outcome is the
    // expected one.
    ASSERT_EQ(ok, l.ok) << parsed.message;
    EXPECT_EQ(parsed.message.empty(), ok) << parsed.message;  // a mistake says what it was
    if (!ok) return;
    const bool help = l.args == std::vector<std::string>{"--help"};
    // Checked in both directions: --help must give the help outcome, and an accepted line without
    // it must not.
    EXPECT_EQ(parsed.outcome == option_table::Outcome::help, help);
    EXPECT_EQ(o.mode, l.mode);
    EXPECT_EQ(o.source.kind, l.kind);
    // The index matters for a camera only; the 0 in the file and sim rows is not compared. The
    // path is compared for all kinds, and is empty for a camera given by number.
    if (l.kind == Source::Kind::camera) {
        EXPECT_EQ(o.source.index, l.index);
    }
    EXPECT_EQ(o.source.path, l.path);
    EXPECT_EQ(o.faces, l.faces);
}

using M = TuneOptions::Mode;
using K = Source::Kind;

// The value of --camera decides the kind: "0" is a camera by index, "/dev/video0" a camera by path
// whose index stays at the default 1, and "take.mp4" or "f/%04d.png" a file. --check accepts files
// alone, and refuses --faces and --save-band beside it. --faces is tried both before and after the
// source, so its place must not matter. The name of each row becomes part of the test's name, so
// it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseOptions,
    testing::Values(
        Line{"nothing_is_the_trackers_camera", {}, true, M::tune, K::camera, 1, "", false},
        Line{"camera_number", {"--camera", "0"}, true, M::tune, K::camera, 0, "", false},
        Line{"camera_device",
             {"--camera", "/dev/video0"},
             true,
             M::tune,
             K::camera,
             1,
             "/dev/video0",
             false},
        Line{"camera_link",
             {"--camera", "/dev/v4l/by-id/usb-Cam-video-index0"},
             true,
             M::tune,
             K::camera,
             1,
             "/dev/v4l/by-id/usb-Cam-video-index0",
             false},
        Line{"video_file",
             {"--camera", "take.mp4", "--faces"},
             true,
             M::tune,
             K::file,
             0,
             "take.mp4",
             true},
        Line{
            "sequence", {"--camera", "f/%04d.png"}, true, M::tune, K::file, 0, "f/%04d.png", false},
        Line{"sim", {"--faces", "--sim"}, true, M::tune, K::sim, 0, "", true},
        Line{"check", {"--check", "f/%04d.png"}, true, M::check, K::file, 0, "f/%04d.png", false},
        Line{"help", {"--help"}, true, M::tune, K::camera, 1, "", false},
        Line{"two_sources", {"--sim", "--camera", "0"}, false, M::tune, K::camera, 0, "", false},
        Line{"camera_without_source", {"--camera"}, false, M::tune, K::camera, 0, "", false},
        Line{"check_a_camera", {"--check", "1"}, false, M::tune, K::camera, 0, "", false},
        Line{"check_a_device", {"--check", "/dev/video0"}, false, M::tune, K::camera, 0, "", false},
        // Under /dev, but no V4L2 node: a file.
        Line{"check_a_file_under_dev",
             {"--check", "/dev/shm/clip.mkv"},
             true,
             M::check,
             K::file,
             0,
             "/dev/shm/clip.mkv",
             false},
        Line{"camera_a_device_that_is_no_camera",
             {"--camera", "/dev/null"},
             true,
             M::tune,
             K::file,
             0,
             "/dev/null",
             false},
        Line{"check_with_faces",
             {"--check", "a.mp4", "--faces"},
             false,
             M::tune,
             K::camera,
             0,
             "",
             false},
        Line{"save_band", {"--save-band", "b.band"}, true, M::tune, K::camera, 1, "", false},
        Line{"save_band_on_check",
             {"--check", "a.mp4", "--save-band", "b.band"},
             false,
             M::tune,
             K::camera,
             0,
             "",
             false},
        Line{"save_band_on_lock",
             {"--lock", "--save-band", "b.band"},
             false,
             M::tune,
             K::camera,
             0,
             "",
             false},
        Line{"unknown", {"--fast"}, false, M::tune, K::camera, 0, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
