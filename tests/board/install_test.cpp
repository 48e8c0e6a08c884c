// What a user installs for a real board: the flash script and the udev rule.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/board/udev_rules.h"
#include "tests/support/process.h"
#include "tests/support/run_dir.h"

namespace {

const std::string kSource = ORVISTO_SOURCE_DIR;

// Runs scripts/flash-board with an avrdude that only records its arguments.
support::ProcessResult flash(const std::vector<std::string>& args, const std::string& build,
                             std::string& avrdude_args)
{
    support::RunDir dir(false);
    const std::string fake = dir.file("avrdude");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run. echo joins the arguments with single spaces and ends with a
    // newline, which is why the expected text ends in one.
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
    // Without an argument the port is /dev/ttyACM0; an argument replaces it and changes nothing
    // else in the command.
    for (const Case& c : {Case{{}, "/dev/ttyACM0"}, Case{{"/dev/ttyUSB3"}, "/dev/ttyUSB3"}}) {
        std::string args;
        const support::ProcessResult r = flash(c.args, ORVISTO_BUILD_DIR, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(args, "-p atmega328p -c arduino -P " + c.port
                            + " -b 115200 -D -U flash:w:" ORVISTO_BUILD_DIR
                              "/board/orvisto-board.hex:i\n");
    }
}

TEST(FlashBoard, SaysWhenThereIsNothingToWrite)
{
    std::string args;
    const support::ProcessResult r = flash({}, "/nonexistent", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent/board/orvisto-board.hex is missing"), std::string::npos)
        << r.err;
    EXPECT_EQ(args, "") << "avrdude ran";
}

const std::string kRule = ORVISTO_SOURCE_DIR "/Board/99-orvisto-board.rules";

// The rule as udev applies it, to boards and to other devices, in a /dev
// of the test's own: a file stands for each device node.
TEST(UdevRule, NamesEverySupportedBoardAndLeavesOtherPortsAlone)
{
    // What holds the name ttyACM0 before the rule runs: nothing, a plain file for some other
    // device, or the device under test, by its own name or through a link.
    enum class Acm0 { absent, another_device, this_board };
    struct Case {
        const char* name;
        UdevDevice device;
        Acm0 acm0;
        std::vector<std::string> symlinks;
        bool is_board;  // ModemManager kept away, HUPCL cleared when added
    };
    const auto dev = [](const char* action, const char* kernel, const char* vendor) {
        UdevDevice d;
        d.action = action;
        d.kernel = kernel;
        d.vendor = vendor;
        return d;
    };
    // A board always gets orvisto-board, but a ttyUSB one gets ttyACM0 too only where that name is
    // free or already its own: ttyUSB0 beside another ttyACM0 gets just the first link.
    const Case cases[] = {
        {"uno", dev("add", "ttyACM0", "2341"), Acm0::this_board, {"orvisto-board"}, true},
        {"uno_made_by_arduino_srl",
         dev("add", "ttyACM0", "2a03"),
         Acm0::this_board,
         {"orvisto-board"},
         true},
        {"ftdi_nano",
         dev("add", "ttyUSB0", "0403"),
         Acm0::absent,
         {"orvisto-board", "ttyACM0"},
         true},
        {"ch340_nano",
         dev("add", "ttyUSB0", "1a86"),
         Acm0::absent,
         {"orvisto-board", "ttyACM0"},
         true},
        {"cp210x_nano",
         dev("add", "ttyUSB1", "10c4"),
         Acm0::absent,
         {"orvisto-board", "ttyACM0"},
         true},
        {"ch340_nano_beside_a_cdc_port",
         dev("add", "ttyUSB0", "1a86"),
         Acm0::another_device,
         {"orvisto-board"},
         true},
        {"ftdi_nano_change_keeps_its_link",
         dev("change", "ttyUSB0", "0403"),
         Acm0::this_board,
         {"orvisto-board", "ttyACM0"},
         true},
        {"ftdi_nano_removed", dev("remove", "ttyUSB0", "0403"), Acm0::this_board, {}, false},
        {"prolific_adapter", dev("add", "ttyUSB0", "067b"), Acm0::absent, {}, false},
        {"builtin_serial_port", dev("add", "ttyS0", ""), Acm0::absent, {}, false},
        {"ftdi_chip_but_not_a_tty",
         [&] {
             // Same vendor as the FTDI Nano, so the vendor number alone must not make the rule
             // match.
             UdevDevice d = dev("add", "1-1", "0403");
             d.subsystem = "usb";
             return d;
         }(),
         Acm0::absent,
         {},
         false},
    };
    const std::string rules = support::read_file(kRule);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::RunDir folder(false);
        UdevDevice device = c.device;
        device.dev_folder = folder.path();
        device.devnode = folder.file(device.kernel);
        std::ofstream(device.devnode) << "";
        const std::string acm0 = folder.file("ttyACM0");
        if (c.acm0 == Acm0::another_device) std::ofstream(acm0) << "";
        // A device called ttyACM0 already has its file under that name, and symlink would fail on
        // it.
        if (c.acm0 == Acm0::this_board && device.kernel != "ttyACM0") {
            ASSERT_EQ(symlink(device.kernel.c_str(), acm0.c_str()), 0);
        }

        const UdevOutcome out = apply_udev_rules(rules, device);
        EXPECT_EQ(out.symlinks, c.symlinks);
        EXPECT_EQ(out.env.count("ID_MM_DEVICE_IGNORE") ? out.env.at("ID_MM_DEVICE_IGNORE") : "",
                  c.is_board ? "1" : "");
        // A change event keeps the links and the ModemManager mark but must not run stty again, so
        // ftdi_nano_change_keeps_its_link expects no command.
        const bool added = c.is_board && device.action == "add";
        EXPECT_EQ(out.run,
                  added ? std::vector<std::string>{"/bin/stty -F " + device.devnode + " -hupcl"}
                        : std::vector<std::string>{});
    }
}

// The rule's own command, run on a terminal as udev would on the board's.
TEST(UdevRule, ItsCommandClearsHupclOnThePort)
{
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
    // Set first, or the final check would pass even if the command did nothing.
    settings.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);

    UdevDevice uno;
    uno.kernel = "ttyACM0";
    uno.vendor = "2341";
    // The rule builds its command from the device node, so naming the pseudo-terminal here makes
    // stty act on it though the kernel name says ttyACM0.
    uno.devnode = tty;
    const UdevOutcome out = apply_udev_rules(support::read_file(kRule), uno);
    // Stops the test here if there is no command, since the next line reads the first one.
    ASSERT_EQ(out.run.size(), 1u);
    EXPECT_EQ(support::run(udev_words(out.run[0]), {}, 10).status, 0) << out.run[0];
    tcgetattr(slave, &settings);
    EXPECT_FALSE(settings.c_cflag & HUPCL);
    close(slave);
    close(master);
}

}  // namespace
