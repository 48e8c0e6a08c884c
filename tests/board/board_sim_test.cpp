// orvisto-board-sim as the user runs it, driven by the tracker's own motor
// link through its terminal, which keeps the system's default settings.
#include <signal.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fonction.h"
#include "process.h"
#include "pulse_for.h"
#include "run_dir.h"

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
        std::sscanf(line.c_str(), "pan %lf us, tilt %lf us, periods %lf us, %lf us", &p.pan, &p.tilt,
                    &p.pan_period, &p.tilt_period);
    return p;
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
        if (out.rfind(prefix, 0) == 0) device = out.substr(prefix.size(), out.find('\n') - prefix.size());
    }
    bool pulses_near(int pan, int tilt) const
    {
        const Pulses p = last_pulses(process->out());
        return std::abs(p.pan - pulse_for(pan)) <= 2 && std::abs(p.tilt - pulse_for(tilt)) <= 2;
    }
};

TEST(BoardSim, PulsesFollowTheTrackersMessages)
{
    BoardSim sim;
    ASSERT_EQ(sim.device.rfind("/dev/pts/", 0), 0u) << sim.process->out() << sim.process->err();
    EXPECT_TRUE(support::eventually([&] { return sim.pulses_near(60, 100); }, 10)) << sim.process->out();

    // The terminal is as the system made it: output processing on.
    const int fd = open(sim.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    close(fd);
    EXPECT_TRUE((settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR));

    const double angles[][2] = {{70.9, 110.2}, {130.95, 30.0}, {60, 100}};
    for (const auto& angle : angles) {
        controle_moteur(angle, sim.device.c_str());
        EXPECT_TRUE(support::eventually(
            [&] { return sim.pulses_near(static_cast<int>(angle[0]), static_cast<int>(angle[1])); }, 10))
            << sim.process->out();
    }
    const Pulses p = last_pulses(sim.process->out());
    EXPECT_NEAR(p.pan_period, 20'000, 200);
    EXPECT_NEAR(p.tilt_period, 20'000, 200);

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
    EXPECT_TRUE(support::eventually([&] { return sim.pulses_near(99, 101); }, 10)) << sim.process->out();

    kill(sim.process->pid(), SIGINT);
    EXPECT_EQ(sim.process->wait(10).status, 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// As the other programs answer: the usage on standard output for --help,
// on standard error with status 2 for an option it does not know.
TEST(BoardSim, CommandLine)
{
    const std::string program = support::build_path("orvisto-board-sim");
    const support::ProcessResult help = support::run({program, "--help"}, {}, 10);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + program + " [--link PATH] [--firmware ELF]\n", 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("--help"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const support::ProcessResult wrong = support::run({program, "--fast"}, {}, 10);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err.rfind("usage: ", 0), 0u) << wrong.err;
}

TEST(BoardSim, AMissingFirmwareIsSaid)
{
    const support::ProcessResult r =
        support::run({support::build_path("orvisto-board-sim"), "--firmware", "/nonexistent.elf"}, {}, 10);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent.elf"), std::string::npos) << r.err;
}

}  // namespace
