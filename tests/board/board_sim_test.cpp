// orvisto-board-sim as the user runs it, driven by the tracker's own motor
// link through its terminal, which keeps the system's default settings.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Board/board_version.h"
#include "Board/servos.h"
#include "Code/motor/motor_link.h"
#include "tests/board/pulse_for.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

struct Pulses {
    double pan = 0, tilt = 0, pan_period = 0, tilt_period = 0;
};

// The last "pan ... us, tilt ... us, periods ... us, ... us" line printed.
Pulses last_pulses(const std::string& out)
{
    Pulses p;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        std::sscanf(line.c_str(), "pan %lf us, tilt %lf us, periods %lf us, %lf us", &p.pan,
                    &p.tilt, &p.pan_period, &p.tilt_period);
    return p;
}

// Every pan and tilt pair printed.
std::vector<Pulses> all_pulses(const std::string& out)
{
    std::vector<Pulses> all;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Pulses p;
        if (std::sscanf(line.c_str(), "pan %lf us, tilt %lf us", &p.pan, &p.tilt) == 2)
            all.push_back(p);
    }
    return all;
}

bool near(const Pulses& p, int pan, int tilt)
{
    return std::abs(p.pan - pulse_for(pan)) <= 2 && std::abs(p.tilt - pulse_for(tilt)) <= 2;
}

termios settings_of(const std::string& device)
{
    termios settings{};
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY);
    tcgetattr(fd, &settings);
    close(fd);
    return settings;
}

// The resident memory of a process, in KiB.
long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct BoardSim {
    std::unique_ptr<support::Process> process;
    std::string device;

    explicit BoardSim(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), support::build_path("orvisto-board-sim"));
        process = std::make_unique<support::Process>(args);
        support::eventually([&] { return process->out().find('\n') != std::string::npos; });
        const std::string out = process->out();
        const std::string prefix = "board on ";
        if (out.rfind(prefix, 0) == 0)
            device = out.substr(prefix.size(), out.find('\n') - prefix.size());
    }
    bool pulses_near(int pan, int tilt) const
    {
        return near(last_pulses(process->out()), pan, tilt);
    }
};

TEST(BoardSim, PulsesFollowTheTrackersMessages)
{
    BoardSim sim;
    ASSERT_EQ(sim.device.rfind("/dev/pts/", 0), 0u) << sim.process->out() << sim.process->err();
    // Powered on where the tracker's angles start.
    EXPECT_TRUE(support::eventually([&] { return sim.pulses_near(100, 100); }, 10))
        << sim.process->out();

    // The terminal is as the kernel makes a serial port, output processing
    // on, but for the udev rule's -hupcl.
    const termios settings = settings_of(sim.device);
    EXPECT_TRUE((settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR));
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_FALSE(settings.c_cflag & HUPCL);

    const double angles[][2] = {{70.9, 110.2}, {130.95, 30.0}, {60, 100}};
    for (const auto& angle : angles) {
        controle_moteur(angle, sim.device.c_str());
        EXPECT_TRUE(support::eventually(
            [&] { return sim.pulses_near(static_cast<int>(angle[0]), static_cast<int>(angle[1])); },
            10))
            << sim.process->out();
    }
    const Pulses p = last_pulses(sim.process->out());
    EXPECT_NEAR(p.pan_period, 20'000, 200);
    EXPECT_NEAR(p.tilt_period, 20'000, 200);

    kill(sim.process->pid(), SIGTERM);
    EXPECT_EQ(sim.process->wait(10).status, 0);
}

// A program that asks the board who it is reads the answer on the
// terminal; the tracker's message right after it sets pan, then tilt.
TEST(BoardSim, AnswersAQueryOnItsTerminal)
{
    BoardSim sim;
    ASSERT_FALSE(sim.device.empty()) << sim.process->err();
    const int fd = open(sim.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "?\n", 2), 2);
    const std::string answer = support::next_line(fd);
    EXPECT_EQ(answer, "orvisto-board " BOARD_FIRMWARE_VERSION "\n");

    const double angle[2] = {70, 110};
    controle_moteur(angle, sim.device.c_str());
    EXPECT_TRUE(support::eventually([&] { return sim.pulses_near(70, 110); }, 10))
        << sim.process->out();
    close(fd);

    kill(sim.process->pid(), SIGTERM);
    EXPECT_EQ(sim.process->wait(10).status, 0);
}

// Lines to the hundredth of a degree, written on its terminal, give the
// pulses of those angles to the timer's tick.
TEST(BoardSim, TakesHundredthsOfADegree)
{
    BoardSim sim;
    ASSERT_FALSE(sim.device.empty()) << sim.process->err();
    const int fd = open(sim.device.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const std::string message = "94.35\n100.5\n";
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
    EXPECT_TRUE(support::eventually(
        [&] {
            const Pulses p = last_pulses(sim.process->out());
            return std::abs(p.pan - tick_pulse_for(94.35)) < 0.1
                   && std::abs(p.tilt - tick_pulse_for(100.5)) < 0.1;
        },
        10))
        << sim.process->out();

    kill(sim.process->pid(), SIGTERM);
    EXPECT_EQ(sim.process->wait(10).status, 0);
}

TEST(BoardSim, LinkNamesTheTerminalWhileItRuns)
{
    support::RunDir dir(false);
    const std::string link = dir.file("ttyBoard");
    BoardSim sim({"--link", link});
    ASSERT_FALSE(sim.device.empty()) << sim.process->err();
    ASSERT_TRUE(support::eventually([&] { return std::filesystem::is_symlink(link); }, 10));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.device);
    const double angle[2] = {99, 101};
    controle_moteur(angle, link.c_str());
    EXPECT_TRUE(support::eventually([&] { return sim.pulses_near(99, 101); }, 10))
        << sim.process->out();

    kill(sim.process->pid(), SIGINT);
    EXPECT_EQ(sim.process->wait(10).status, 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// What is at --link's path beforehand: only a link that an earlier run
// left, to a pseudo-terminal that is gone, may be replaced. A udev link to
// a real board, a live terminal, a file or a folder stay as they are.
TEST(BoardSim, LinkReplacesOnlyWhatAnEarlierRunLeft)
{
    support::PtyBoard live;  // a terminal in use
    const std::string live_terminal = std::filesystem::read_symlink(live.path()).string();
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        const char* refused;  // what is said, after the path; null: linked
    };
    const auto link_to = [](const std::string& target) {
        return [target](const std::string& path) { std::filesystem::create_symlink(target, path); };
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, nullptr},
        {"an_earlier_runs_link", link_to("/dev/pts/99999"), nullptr},
        {"a_link_to_a_live_terminal", link_to(live_terminal), " is a link to /dev/pts/"},
        {"a_udev_link_to_a_usb_board", link_to("/dev/ttyUSB0"),
         " is a link to /dev/ttyUSB0, not one of ours"},
        {"a_link_to_a_device", link_to("/dev/null"), " is a link to /dev/null, not one of ours"},
        {"a_file", [](const std::string& path) { std::ofstream(path) << "notes"; },
         " is a file, not a link of ours"},
        {"a_folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         " is a folder, not a link of ours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::RunDir dir(false);
        const std::string link = dir.file("ttyACM0");
        c.plant(link);
        std::error_code none;
        const auto before = std::filesystem::symlink_status(link, none).type();
        const std::string target_before =
            std::filesystem::is_symlink(link) ? std::filesystem::read_symlink(link).string() : "";
        BoardSim sim({"--link", link});
        if (c.refused) {
            const support::ProcessResult r = sim.process->wait(10);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.find("orvisto-board-sim: " + link + c.refused), 0u) << r.err;
            EXPECT_NE(r.err.find(": left as it is\n"), std::string::npos) << r.err;
            EXPECT_EQ(std::filesystem::symlink_status(link, none).type(), before);
            if (!target_before.empty()) {
                EXPECT_EQ(std::filesystem::read_symlink(link).string(), target_before);
            }
            continue;
        }
        ASSERT_FALSE(sim.device.empty()) << sim.process->err();
        ASSERT_TRUE(support::eventually(
            [&] {
                return std::filesystem::is_symlink(link)
                       && std::filesystem::read_symlink(link) == sim.device;
            },
            10));
        kill(sim.process->pid(), SIGTERM);
        EXPECT_EQ(sim.process->wait(10).status, 0);
        EXPECT_EQ(std::filesystem::symlink_status(link, none).type(),
                  std::filesystem::file_type::not_found);
    }
}

// Someone pointed the link elsewhere while the board ran: it is theirs now.
TEST(BoardSim, LinkTakenOverMeanwhileStaysAtTheEnd)
{
    support::RunDir dir(false);
    const std::string link = dir.file("ttyACM0");
    BoardSim sim({"--link", link});
    ASSERT_TRUE(support::eventually([&] { return std::filesystem::is_symlink(link); }, 10))
        << sim.process->err();
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/dev/ttyUSB0", link);
    kill(sim.process->pid(), SIGTERM);
    EXPECT_EQ(sim.process->wait(10).status, 0);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/ttyUSB0");
}

// However fast a program writes, the board takes its 960 bytes a second and
// the terminal's buffer holds the rest, as a real port's does: the writer
// finds it full, and the board's memory stays as it was.
TEST(BoardSim, AFastWriterIsHeldAsOnARealPort)
{
    BoardSim sim;
    ASSERT_FALSE(sim.device.empty()) << sim.process->err();
    const long before_kib = resident_kib(sim.process->pid());
    const int fd = open(sim.device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += "60\n100\n";
    const long give_up = 16 * 1024 * 1024;
    long written = 0, first_full = -1;
    // Until it is full, then each time it has room again.
    for (int round = 0; round < 200 && written < give_up; ++round) {
        ssize_t n;
        while (written < give_up && (n = write(fd, chunk.data(), chunk.size())) > 0) written += n;
        ASSERT_TRUE(written >= give_up || errno == EAGAIN) << std::strerror(errno);
        if (first_full < 0) first_full = written;
        pollfd room{fd, POLLOUT, 0};
        poll(&room, 1, 5);
    }
    close(fd);
    // The kernel's buffers for a terminal hold some 68 KiB.
    EXPECT_GT(first_full, 0);
    EXPECT_LT(first_full, 256 * 1024);
    EXPECT_LT(written, 1024 * 1024);
    EXPECT_LT(resident_kib(sim.process->pid()) - before_kib, 4 * 1024);

    kill(sim.process->pid(), SIGTERM);
    EXPECT_EQ(sim.process->wait(10).status, 0);
}

// The tracker opens and closes the port for each message. Where each open
// raises DTR, the board resets and its bootloader takes the message; the
// udev rule's -hupcl keeps DTR up, and a bootloader that waits for nothing
// takes nothing.
TEST(BoardSim, MessagesReachTheServosUnlessEveryOpenResetsTheBoard)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool hupcl;
        bool reached;
    };
    const Case cases[] = {
        {"with_the_udev_rule", {}, false, true},
        {"without_it", {"--without-udev-rule"}, true, false},
        {"without_it_and_no_boot_wait", {"--without-udev-rule", "--boot-wait", "0"}, true, true},
    };
    constexpr int kMessages = 10;
    const auto angles_of = [](int i) { return std::vector<double>{40.0 + i, 120.0 - i}; };
    // A board for each case, side by side, each sent the same messages.
    std::vector<std::unique_ptr<BoardSim>> sims;
    for (const Case& c : cases) {
        sims.push_back(std::make_unique<BoardSim>(c.args));
        ASSERT_FALSE(sims.back()->device.empty()) << c.name << sims.back()->process->err();
        EXPECT_EQ((settings_of(sims.back()->device).c_cflag & HUPCL) != 0, c.hupcl) << c.name;
    }
    // At the tracker's pace.
    for (int i = 0; i < kMessages; ++i) {
        for (const auto& sim : sims) controle_moteur(angles_of(i).data(), sim->device.c_str());
        usleep(200'000);
    }
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        BoardSim& sim = *sims[k];
        const auto reached = [&] {
            std::set<int> seen;
            for (const Pulses& p : all_pulses(sim.process->out()))
                for (int i = 0; i < kMessages; ++i)
                    if (near(p, 40 + i, 120 - i)) seen.insert(i);
            return static_cast<int>(seen.size());
        };
        if (c.reached) {
            EXPECT_TRUE(support::eventually([&] { return reached() == kMessages; }, 10))
                << sim.process->out();
        } else {
            // The board is alive: with the port held open DTR stays up, and
            // once the bootloader's wait is over the messages go through.
            const int held = open(sim.device.c_str(), O_WRONLY | O_NOCTTY);
            ASSERT_GE(held, 0);
            const double angle[2] = {99, 101};
            EXPECT_TRUE(support::eventually(
                [&] {
                    controle_moteur(angle, sim.device.c_str());
                    usleep(100'000);
                    return sim.pulses_near(99, 101);
                },
                10))
                << sim.process->out();
            close(held);
            EXPECT_EQ(reached(), 0) << sim.process->out();
            EXPECT_TRUE(near(all_pulses(sim.process->out()).front(), START_PAN, START_TILT));
        }
        kill(sim.process->pid(), SIGTERM);
        EXPECT_EQ(sim.process->wait(10).status, 0);
    }
}

// As the other programs answer: the usage on standard output for --help;
// with status 2 a line on standard error that names the option, for an
// option it does not know (the usage follows) or a value it cannot take.
TEST(BoardSim, CommandLine)
{
    const std::string program = support::build_path("orvisto-board-sim");
    const support::ProcessResult help = support::run({program, "--help"}, {}, 10);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(
                  "usage: " + program
                      + " [--link PATH] [--firmware ELF] [--boot-wait MS] [--without-udev-rule]\n",
                  0),
              0u)
        << help.out;
    EXPECT_NE(help.out.find("--help"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("resets when DTR rises"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const std::string value = "orvisto-board-sim: --boot-wait needs a whole number of milliseconds";
    const struct {
        std::vector<std::string> args;
        std::string said;  // how standard error starts
        bool usage;        // whether the usage follows the first line, else it is all
    } wrong_lines[] = {
        {{"--fast"}, "orvisto-board-sim: unknown option --fast\nusage: " + program + " ", true},
        {{"--boot-wait"}, "orvisto-board-sim: --boot-wait needs a value\nusage: ", true},
        {{"--boot-wait", "-1"}, value, false},
        {{"--boot-wait", "60001"}, value, false},
        {{"--boot-wait", "1s"}, value, false},
    };
    for (const auto& line : wrong_lines) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), line.args.begin(), line.args.end());
        const support::ProcessResult wrong = support::run(argv, {}, 10);
        EXPECT_EQ(wrong.status, 2) << line.said;
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err.rfind(line.said, 0), 0u) << wrong.err;
        const std::size_t after_first = wrong.err.find('\n') + 1;
        EXPECT_EQ(after_first == wrong.err.size(), !line.usage) << wrong.err;
    }
}

TEST(BoardSim, AMissingFirmwareIsSaid)
{
    const support::ProcessResult r = support::run(
        {support::build_path("orvisto-board-sim"), "--firmware", "/nonexistent.elf"}, {}, 10);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent.elf"), std::string::npos) << r.err;
}

// Whatever is not an AVR program is refused before the simulator loads it:
// its loader crashes on other ELF files and on random bytes, and waits for
// a writer on a FIFO.
TEST(BoardSim, WhatIsNotAnAvrFirmwareIsRefused)
{
    support::RunDir dir(false);
    const std::string elf = support::read_file(support::build_path("board/orvisto-board.elf"));
    const auto file = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    std::string random(4096, '\0');
    std::srand(24);
    for (char& c : random) c = static_cast<char>(std::rand());
    std::string other_machine = elf;
    other_machine[18] = 62;  // EM_X86_64
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    const std::string cases[] = {
        dir.file("fifo"),
        dir.file("folder"),
        file("empty", ""),
        file("random", random),
        "/bin/true",
        file("other_machine.elf", other_machine),
        file("header_only.elf", elf.substr(0, 64)),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const support::ProcessResult r =
            support::run({support::build_path("orvisto-board-sim"), "--firmware", path}, {}, 10);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << strsignal(r.signal);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "orvisto-board-sim: " + path + " is not an AVR firmware\n");
    }
}

// A copy of the program and its firmware, beside it a rule of the test's.
struct BoardSimCopy {
    support::RunDir dir{false};
    std::string program = dir.file("orvisto-board-sim");
    std::string rule = dir.file("board/99-orvisto-board.rules");

    BoardSimCopy()
    {
        std::filesystem::copy_file(support::build_path("orvisto-board-sim"), program);
        std::filesystem::create_directory(dir.file("board"));
        std::filesystem::copy_file(support::build_path("board/orvisto-board.elf"),
                                   dir.file("board/orvisto-board.elf"));
    }
};

TEST(BoardSim, AMissingUdevRuleIsSaid)
{
    const BoardSimCopy copy;
    const support::ProcessResult r = support::run({copy.program}, {}, 10);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(copy.rule), std::string::npos) << r.err;

    support::Process without_rule({copy.program, "--without-udev-rule"});
    EXPECT_TRUE(support::eventually([&] { return without_rule.out().find("board on ") == 0; }, 10))
        << without_rule.err();
    kill(without_rule.pid(), SIGTERM);
    EXPECT_EQ(without_rule.wait(10).status, 0);
}

// The rule's command as udev runs it when the board is plugged in: one that
// fails, by its status or by a signal, did not set the port up, and the
// board is not plugged in as if it had.
TEST(BoardSim, AUdevCommandThatFailsIsSaid)
{
    struct Case {
        const char* command;
        const char* said;
    };
    const Case cases[] = {
        {"/bin/stty -F $devnode no-such-setting", "exited with status 1"},
        {"/bin/false", "exited with status 1"},
        {"/bin/sh -c 'kill -KILL $$'", "was killed by Killed"},
    };
    const BoardSimCopy copy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::ofstream(copy.rule) << "SUBSYSTEM==\"tty\", RUN+=\"" << c.command << "\"\n";
        const support::ProcessResult r = support::run({copy.program}, {}, 10);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string("orvisto-board-sim: the udev rule's command ") + c.said
                             + " on /dev/pts/"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.command), std::string::npos) << r.err;
    }
}

}  // namespace
