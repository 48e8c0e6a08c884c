// The tests' own X servers: each one ends with its display, and leaves
// nothing in /tmp/.X11-unix for a server that is no longer there.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/display.h"

namespace {

TEST(PrivateDisplay, LeavesNoSocketBehind)
{
    std::string socket;
    {
        const support::XvfbDisplay display;
        socket = "/tmp/.X11-unix/X" + display.name().substr(1);
        ASSERT_EQ(access(socket.c_str(), F_OK), 0) << socket;
    }
    EXPECT_NE(access(socket.c_str(), F_OK), 0) << socket << " is left";
}

}  // namespace
