// The DTR line of a simulated board's port, driven by real opens and closes
// of its pseudo-terminal, with HUPCL set or cleared on the terminal itself.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "Board/sim/dtr_line.h"
#include "Board/sim/serial_pty.h"

namespace {

void set_hupcl(int fd, bool on)
{
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    settings.c_cflag = on ? settings.c_cflag | HUPCL : settings.c_cflag & ~tcflag_t{HUPCL};
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
}

TEST(DtrLine, RisesAsAnUnosResetLineDoes)
{
    // 'o' opens the device once more, 'c' closes the oldest open, 'h' clears
    // HUPCL and 'H' sets it (through the master, as stty through the device
    // would), '.' is the board's look at the line, which happens about
    // every millisecond.
    struct Case {
        const char* name;
        const char* steps;
        int rises;
        bool up_at_the_end;
    };
    const Case cases[] = {
        {"first_open_after_plug_in", "o.", 1, true},
        {"close_with_hupcl_drops_it", "o.c.", 1, false},
        {"every_open_after_a_hupcl_close", "o.c.o.c.o.c.", 3, false},
        {"open_and_close_between_two_looks", "oc.oc.", 2, false},
        {"an_open_that_sends_nothing_counts", "oc.o.", 2, true},
        {"without_hupcl_it_stays_up", "h.o.c.o.c.oc.", 1, true},
        {"hupcl_cleared_while_open", "o.h.c.o.c.", 1, true},
        {"hupcl_set_again", "h.o.c.H.o.c.o.", 2, true},
        {"second_opener_keeps_it_up", "o.o.c.o.", 1, true},
        {"two_opens_between_two_looks", "oo.c.oc.", 1, true},
        {"last_close_drops_it", "o.o.c.c.", 1, false},
        {"reopen_after_the_last_close", "oo.cc.o.c.", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialPty port;
        port.use_serial_port_defaults();
        DtrLine dtr(port);
        EXPECT_FALSE(dtr.up());
        std::deque<int> open_fds;
        int rises = 0;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'o':
                open_fds.push_back(open(port.path().c_str(), O_WRONLY | O_NOCTTY));
                ASSERT_GE(open_fds.back(), 0);
                break;
            case 'c':
                close(open_fds.front());
                open_fds.pop_front();
                break;
            case '.':
                rises += dtr.rose() ? 1 : 0;
                EXPECT_EQ(dtr.port_open(), !open_fds.empty());
                break;
            default:
                set_hupcl(port.master(), *step == 'H');
            }
        }
        EXPECT_EQ(rises, c.rises);
        EXPECT_EQ(dtr.up(), c.up_at_the_end);
        for (const int fd : open_fds) close(fd);
    }
}

// A fresh serial port closes with HUPCL on, which a pseudo-terminal does not.
TEST(DtrLine, ThePortStartsAsTheKernelMakesASerialPort)
{
    SerialPty port;
    port.use_serial_port_defaults();
    const int fd = open(port.path().c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    close(fd);
    EXPECT_TRUE(settings.c_cflag & HUPCL);
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_TRUE((settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR));
}

}  // namespace
