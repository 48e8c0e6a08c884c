// The tests' own X servers: each one ends with its display, and leaves
// nothing in /tmp/.X11-unix for a server that is no longer there.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/display.h"

namespace {

// Other tests' servers run alongside and take the first free display, so
// the same name may be a new server's socket by the time this one looks:
// what must not be left is this server's own.
TEST(PrivateDisplay, LeavesNoSocketBehind)
{
    std::string socket;
    struct stat ours {};
    {
        const support::XvfbDisplay display;
        socket = "/tmp/.X11-unix/X" + display.name().substr(1);
        ASSERT_EQ(stat(socket.c_str(), &ours), 0) << socket;
    }
    struct stat after {};
    const bool left = stat(socket.c_str(), &after) == 0 && after.st_ino == ours.st_ino
                      && after.st_ctim.tv_sec == ours.st_ctim.tv_sec
                      && after.st_ctim.tv_nsec == ours.st_ctim.tv_nsec;
    EXPECT_FALSE(left) << socket << " is left";
}

}  // namespace
