// The tracker's startup failures, each in a fresh run folder: the real Orvisto
// binary, and the same tracker on a camera number no machine has.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/display.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

// One startup failure: the program to run, what is taken away beforehand, and the exact standard
// output expected; an empty out means nothing may be printed there.
struct Startup {
    const char* name;
    std::string program;
    const char* missing;  // asset removed from "Stock SFML", or null
    const char* out;
};
void PrintTo(const Startup& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public testing::TestWithParam<Startup> {};

TEST_P(StartupFailure, FailsWithItsWordsAndOpensNoWindow)
{
    const Startup& c = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir;
    // Done before the process starts, so the asset is already gone when the program looks for it.
    // A null missing leaves the folder whole, for the case where only the camera fails.
    if (c.missing) std::filesystem::remove(dir.file(std::string("Stock SFML/") + c.missing));

    support::Process orvisto({c.program}, display.options(dir.path()));
    bool window_seen = false;
    support::eventually(
        [&] {
            // Once true it stays true, so a window seen at one poll and closed by the next still
            // counts.
            window_seen = window_seen || !display.windows_named("Orvisto").empty();
            return !orvisto.running();
        },
        30);
    // The polling stops when the process has gone or after 30 seconds. In the second case this
    // short wait runs out too, and timed_out ends the test.
    const support::ProcessResult r = orvisto.wait(1);
    ASSERT_FALSE(r.timed_out);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(window_seen);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Stock SFML/temp.jpg")));
}

// The missing sound is the one case with no words on standard output, so only status 1 tells it
// from a normal end.
INSTANTIATE_TEST_SUITE_P(Failures, StartupFailure,
                         testing::Values(Startup{"no_button", support::build_path("Orvisto"),
                                                 "button.png", "Erreur chargement image SFML\n"},
                                         Startup{"no_font", support::build_path("Orvisto"),
                                                 "arial.ttf", "Erreur chargement police SFML\n"},
                                         Startup{"no_sound", support::build_path("Orvisto"),
                                                 "Aye Sir.ogg", ""},
                                         Startup{"no_camera", TRACKER_WITHOUT_CAMERA, nullptr,
                                                 "ERROR: capture is NULL \n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
