// What a user installs for a real board: the flash script and the udev rule.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "process.h"
#include "run_dir.h"

namespace {

const std::string kSource = ORVISTO_SOURCE_DIR;

// Runs scripts/flash-board with an avrdude that only records its arguments.
support::ProcessResult flash(const std::vector<std::string>& args, const std::string& build,
                             std::string& avrdude_args)
{
    support::RunDir dir(false);
    const std::string fake = dir.file("avrdude");
    std::ofstream(fake) << "#!/bin/sh\necho \"$@\" > \"" << dir.file("args") << "\"\n";
    chmod(fake.c_str(), 0755);
    std::vector<std::string> argv{kSource + "/scripts/flash-board"};
    argv.insert(argv.end(), args.begin(), args.end());
    support::ProcessOptions o;
    o.env = {{"PATH", dir.path() + ":" + getenv("PATH")}, {"BUILD", build}};
    const support::ProcessResult r = support::run(argv, o, 30);
    avrdude_args = support::read_file(dir.file("args"));
    return r;
}

TEST(FlashBoard, WritesTheBuiltImageThroughTheUnoBootloader)
{
    struct Case {
        std::vector<std::string> args;
        std::string port;
    };
    for (const Case& c : {Case{{}, "/dev/ttyACM0"}, Case{{"/dev/ttyUSB3"}, "/dev/ttyUSB3"}}) {
        std::string args;
        const support::ProcessResult r = flash(c.args, ORVISTO_BUILD_DIR, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(args, "-p atmega328p -c arduino -P " + c.port + " -b 115200 -D -U flash:w:"
                            ORVISTO_BUILD_DIR "/board/orvisto-board.hex:i\n");
    }
}

TEST(FlashBoard, SaysWhenThereIsNothingToWrite)
{
    std::string args;
    const support::ProcessResult r = flash({}, "/nonexistent", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent/board/orvisto-board.hex is missing"), std::string::npos) << r.err;
    EXPECT_EQ(args, "") << "avrdude ran";
}

// The rule's own command, run on a terminal as udev would on the board's.
TEST(UdevRule, ClearsHupclAndKeepsModemManagerAway)
{
    const std::string rule = support::read_file(kSource + "/Board/99-orvisto-board.rules");
    EXPECT_NE(rule.find("ENV{ID_MM_DEVICE_IGNORE}=\"1\""), std::string::npos);
    std::smatch run;
    ASSERT_TRUE(std::regex_search(rule, run, std::regex("RUN\\+=\"([^\"]*)\"")));

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string tty = ptsname(master);
    const int slave = open(tty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // A serial port starts with HUPCL set; a pseudo-terminal does not.
    termios settings{};
    tcgetattr(slave, &settings);
    settings.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);

    const std::string command = std::regex_replace(run[1].str(), std::regex("/dev/%k"), tty);
    EXPECT_EQ(support::run({"/bin/sh", "-c", command}, {}, 10).status, 0) << command;
    tcgetattr(slave, &settings);
    EXPECT_FALSE(settings.c_cflag & HUPCL);
    close(slave);
    close(master);
}

}  // namespace
