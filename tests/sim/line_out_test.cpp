// orvisto-sim's lines to standard output when their reader is gone.
#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "Sim/line_out.h"

namespace {

// A stream whose every write fails as one to a pipe without a reader does,
// counting the attempts.
struct ClosedPipe {
    int writes = 0;
    std::FILE* stream = nullptr;

    ClosedPipe()
    {
        cookie_io_functions_t io{};
        io.write = [](void* self, const char*, std::size_t) -> ssize_t {
            ++static_cast<ClosedPipe*>(self)->writes;
            errno = EPIPE;
            return -1;
        };
        stream = fopencookie(this, "w", io);
    }
    ~ClosedPipe() { std::fclose(stream); }
};

TEST(LineOut, AfterAFailedWriteTriesNoMore)
{
    ClosedPipe pipe;
    ASSERT_NE(pipe.stream, nullptr);
    LineOut out(pipe.stream);
    out.print("board: pan %d tilt %d\n", 60, 100);
    EXPECT_TRUE(out.closed());
    EXPECT_EQ(pipe.writes, 1);
    for (int i = 0; i < 5; ++i) out.print("board: pan %d tilt %d\n", 61 + i, 100);
    std::fflush(pipe.stream);
    EXPECT_EQ(pipe.writes, 1);
}

}  // namespace
