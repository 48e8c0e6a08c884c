// The tracker and orvisto-tune on a webcam pulled out mid-run: each ends at
// once, without a crash. The tracker's loop ends on the frame that does not
// come, as it always has (status 0, its own words); the tuner says the
// camera is gone, status 1, after the band it had.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"
#include "tests/webcam/test_picture.h"

namespace {

struct Program {
    const char* name;
    const char* layout;                // one where the program's camera is the USB webcam
    std::vector<std::string> command;  // the program in the build, then its arguments
    int status;
    const char* says;  // a line of its standard error
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class UnpluggedCamera : public testing::TestWithParam<Program> {};

TEST_P(UnpluggedCamera, EndsTheProgramAtOnce)
{
    const Program& p = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir;
    cv::imwrite(dir.file("picture.png"), webcam_test::test_picture());
    std::vector<std::string> argv{support::build_path("orvisto-webcam"),
                                  "--layout",
                                  p.layout,
                                  "--picture",
                                  dir.file("picture.png"),
                                  "--unplug-after",
                                  "30",
                                  "--",
                                  support::build_path(p.command.front())};
    argv.insert(argv.end(), p.command.begin() + 1, p.command.end());
    const support::ProcessResult r = support::run(argv, display.options(dir.path()), 60);
    ASSERT_FALSE(r.timed_out) << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, p.status) << r.err;
    EXPECT_TRUE(has_line(r.err, p.says)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UnpluggedCamera,
    testing::Values(
        Program{"tracker", "laptop", {"Orvisto"}, 0, "ERROR: frame is null...: No such device"},
        Program{"tune",
                "desktop",
                {"orvisto-tune", "--camera", "0"},
                1,
                "orvisto-tune: camera 0 is gone"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
