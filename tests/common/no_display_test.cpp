// Started where no display can be opened (over ssh, from a text console),
// every program that opens a window says so in one line and exits 1.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;

struct Program {
    const char* name;
    std::vector<std::string> args;  // after argv[0]; "@picture" is a real image
    const char* title;              // of the window it would open
    bool usage;                     // no argument: the usage line comes first
};

struct NoDisplay {
    const char* name;
    bool unset;  // else DISPLAY names a display where no server runs
};

// A display number with no server: no lock file and no socket.
std::string display_without_server()
{
    for (int n = 5000;; ++n) {
        const std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X" + number + "-lock") && !fs::exists("/tmp/.X11-unix/X" + number))
            return ":" + number;
    }
}

std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

class NoDisplayRun : public testing::TestWithParam<std::tuple<Program, NoDisplay>> {};

TEST_P(NoDisplayRun, SaysSoInOneLineAndExitsOne)
{
    // Named references, not a structured binding: the lambda below captures
    // `program`, which C++17 does not allow of a binding (clang refuses it).
    const Program& program = std::get<0>(GetParam());
    const NoDisplay& no_display = std::get<1>(GetParam());
    // A server that is there but not named: nothing may appear on it either.
    support::XvfbDisplay elsewhere;
    support::RunDir dir;
    cv::imwrite(dir.file("picture.png"), cv::Mat(40, 60, CV_8UC3, cv::Scalar(0, 200, 255)));
    const std::vector<std::string> before = listing(dir.path());

    std::vector<std::string> argv{support::build_path(program.name)};
    for (const std::string& arg : program.args)
        argv.push_back(arg == "@picture" ? dir.file("picture.png") : arg);
    support::ProcessOptions options;
    options.cwd = dir.path();
    const std::string display = display_without_server();
    if (no_display.unset)
        options.unset.push_back("DISPLAY");
    else
        options.env.emplace_back("DISPLAY", display);

    support::Process process(argv, options);
    bool window_seen = false;
    EXPECT_TRUE(support::eventually(
        [&] {
            window_seen = window_seen || !elsewhere.windows_named(program.title).empty();
            return !process.running();
        },
        60));
    const support::ProcessResult r = process.wait(1);

    EXPECT_EQ(r.status, 1);  // not killed by a signal: no core
    EXPECT_EQ(r.out, "");
    const std::string line = program.usage      ? "usage: " + argv[0] + " IMAGE\n"
                             : no_display.unset ? "cannot open display: DISPLAY is not set\n"
                                                : "cannot open display " + display + "\n";
    EXPECT_EQ(r.err, line);
    EXPECT_FALSE(window_seen);
    EXPECT_EQ(listing(dir.path()), before) << "wrote into the run folder";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplayRun,
    testing::Combine(
        testing::Values(Program{"Orvisto", {}, "Orvisto", false},
                        Program{"orvisto-sim", {"--track"}, "Orvisto", false},
                        Program{"orvisto-tune", {"--camera", "@picture"}, "Control", false},
                        Program{"main", {"@picture"}, "Hello, OpenCV!", false},
                        Program{"main", {}, "Hello, OpenCV!", true}),
        testing::Values(NoDisplay{"unset", true}, NoDisplay{"no_server", false})),
    [](const auto& info) {
        const Program& p = std::get<0>(info.param);
        std::string name = std::string(p.name) + (p.usage ? "_no_argument" : "");
        for (char& c : name)
            if (c == '-') c = '_';
        return name + "_" + std::get<1>(info.param).name;
    });

}  // namespace
