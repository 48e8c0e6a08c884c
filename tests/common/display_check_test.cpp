// The display check every windowed program runs first, on an X server that
// resets whenever its last client leaves (Xvfb without -noreset, as
// xvfb-run starts it) and refuses connections while it does.
#include <signal.h>
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None.
#include <X11/Xlib.h>

#include "Common/display_check.h"
#include "tests/support/process.h"

namespace {

// The window library connects right after the check: that must not find
// the server resetting. Each round would leave it without a client if the
// check let go of its connection, which it did.
TEST(DisplayCheck, LeavesTheServerAClientForTheWindowLibrary)
{
    // Nothing else of the test's connects to it.
    support::Process server(
        {"Xvfb", "-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
    ASSERT_TRUE(support::eventually([&] { return server.out().find('\n') != std::string::npos; }));
    const std::string name = ":" + server.out().substr(0, server.out().find('\n'));
    setenv("DISPLAY", name.c_str(), 1);
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(display_available()) << "round " << round;
        Display* const window_library = XOpenDisplay(name.c_str());
        ASSERT_NE(window_library, nullptr) << "round " << round;
        XCloseDisplay(window_library);
    }
    kill(server.pid(), SIGTERM);  // asked to end, it takes its socket with it
    server.wait(10);
}

}  // namespace
