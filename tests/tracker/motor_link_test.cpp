// The motor link on a real pseudo-terminal in raw mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Code/motor/motor_link.h"
#include "tests/support/process.h"
#include "tests/support/pty.h"
#include "tests/support/run_dir.h"

namespace {

TEST(MotorLink, SendsTwoDecimalLinesTruncated)
{
    support::PtyBoard board;
    const double angle[2] = {60.9, 100.2};
    controle_moteur(angle, board.path().c_str());
    EXPECT_EQ(board.read_lines(2, 5), std::string("\x36\x30\x0A\x31\x30\x30\x0A", 7));
}

TEST(MotorLink, EachCallIsOneMessage)
{
    support::PtyBoard board;
    const double first[2] = {99.99, 30};
    const double second[2] = {130, 29.5};
    controle_moteur(first, board.path().c_str());
    controle_moteur(second, board.path().c_str());
    EXPECT_EQ(board.read_lines(4, 5), "99\n30\n130\n29\n");
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs fn in a child process, as the link ends the process on failure.
Outcome in_child(const std::function<void()>& fn, const support::RunDir& dir)
{
    const std::string out = dir.file("out"), err = dir.file("err");
    const pid_t pid = fork();
    if (pid == 0) {
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, support::read_file(out),
            support::read_file(err)};
}

struct Unopenable {
    const char* name;
    // Makes the device at this path, or nothing.
    void (*make)(const std::string& path);
    const char* why;
};

void PrintTo(const Unopenable& u, std::ostream* os) { *os << u.name; }

class UnopenableDevice : public testing::TestWithParam<Unopenable> {};

TEST_P(UnopenableDevice, ReportsAndExitsAtOnceWithoutCreatingIt)
{
    support::RunDir dir(false);
    const std::string device = dir.file("ttyACM0");
    GetParam().make(device);
    const bool existed = std::filesystem::exists(device);
    const bool regular = std::filesystem::is_regular_file(device);
    const std::string before = regular ? support::read_file(device) : "";
    const double angle[2] = {60, 100};
    // A link that waits in its open is ended by the alarm: status -1.
    const Outcome o = in_child(
        [&] {
            alarm(10);
            controle_moteur(angle, device.c_str());
        },
        dir);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "Erreur ouverture fichier\n");
    EXPECT_EQ(o.err, "fopen failed for " + device + ": " + GetParam().why + "\n");
    EXPECT_EQ(std::filesystem::exists(device), existed) << "the link created the device path";
    if (regular) {
        EXPECT_EQ(support::read_file(device), before) << "the link wrote into the file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    MotorLink, UnopenableDevice,
    testing::Values(Unopenable{"Absent", [](const std::string&) {}, "No such file or directory"},
                    // Nobody reads the FIFO: the open must not wait for a reader.
                    Unopenable{"FifoWithoutReader",
                               [](const std::string& path) { mkfifo(path.c_str(), 0600); },
                               "No such device or address"},
                    // What an `echo > /dev/ttyACM0` leaves with the board unplugged.
                    Unopenable{"RegularFile",
                               [](const std::string& path) { std::ofstream(path) << "1234\n"; },
                               "No such device"},
                    // Someone reads it, so it opens; still no board.
                    Unopenable{"FifoWithReader",
                               [](const std::string& path) {
                                   mkfifo(path.c_str(), 0600);
                                   // Left open: the reader stays for the test's life.
                                   open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                               },
                               "No such device"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
