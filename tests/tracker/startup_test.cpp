// The real Orvisto binary's startup failures, each in a fresh run folder.
#include <filesystem>

#include <gtest/gtest.h>

#include "display.h"
#include "process.h"
#include "run_dir.h"

namespace {

struct Startup {
    const char* name;
    const char* missing;  // asset removed from "Stock SFML", or null
    const char* out;
};

class StartupTest : public testing::TestWithParam<Startup> {};

TEST_P(StartupTest, FailsWithItsWordsAndOpensNoWindow)
{
    const Startup& c = GetParam();
    support::XvfbDisplay display;
    support::RunDir dir;
    if (c.missing) std::filesystem::remove(dir.file(std::string("Stock SFML/") + c.missing));

    support::Process orvisto({support::build_path("Orvisto")}, display.options(dir.path()));
    bool window_seen = false;
    while (orvisto.running()) window_seen = window_seen || !display.windows_named("Orvisto").empty();
    const support::ProcessResult r = orvisto.wait();

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(window_seen);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Stock SFML/temp.jpg")));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartupTest,
    testing::Values(Startup{"no_button", "button.png", "Erreur chargement image SFML\n"},
                    Startup{"no_font", "arial.ttf", "Erreur chargement police SFML\n"},
                    Startup{"no_sound", "Aye Sir.ogg", ""},
                    // Nothing here is camera number 1.
                    Startup{"no_camera", nullptr, "ERROR: capture is NULL \n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
