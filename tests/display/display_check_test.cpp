// The display checks run first by every windowed program, on an X server
// that resets whenever its last client leaves (Xvfb without -noreset, as
// xvfb-run starts it) and refuses connections while it does.
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None.
#include <X11/Xlib.h>

#include "display_check.h"
#include "display_opens.h"
#include "process.h"

namespace {

struct Check {
    const char* name;
    bool (*passes)();
};

void PrintTo(const Check& c, std::ostream* os) { *os << c.name; }

class DisplayCheck : public testing::TestWithParam<Check> {};

// The window library connects right after the check: that must not find
// the server resetting. Each round would leave it without a client if the
// check let go of its connection, which it did.
TEST_P(DisplayCheck, LeavesTheServerAClientForTheWindowLibrary)
{
    // Nothing else of the test's connects to it.
    support::Process server({"Xvfb", "-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten",
                             "tcp"});
    ASSERT_TRUE(support::eventually([&] { return server.out().find('\n') != std::string::npos; }));
    const std::string name = ":" + server.out().substr(0, server.out().find('\n'));
    setenv("DISPLAY", name.c_str(), 1);
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(GetParam().passes()) << "round " << round;
        Display* const window_library = XOpenDisplay(name.c_str());
        ASSERT_NE(window_library, nullptr) << "round " << round;
        XCloseDisplay(window_library);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DisplayCheck,
                         testing::Values(Check{"Tracker", display_available},
                                         Check{"Viewer", display_opens}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
