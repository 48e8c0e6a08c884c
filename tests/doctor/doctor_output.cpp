/*
 * Runs orvisto-doctor and picks its report apart line by line. run_doctor checks the form of
 * standard output before it hands the result back, so a malformed line fails the calling test
 * without being asked about. The searches and the form check split the text the same way, through
 * lines_of.
 */
#include "tests/doctor/doctor_output.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_dir.h"

namespace doctor {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string line_with(const std::string& out, const std::string& kind, const std::string& about)
{
    // rfind from position 0 can match only at the line's start, so a kind mentioned further along
    // does not count. An empty `about` accepts the first line of the kind.
    for (const std::string& line : lines_of(out))
        if (line.rfind(kind + ": ", 0) == 0 && line.find(about) != std::string::npos) return line;
    return {};
}

void expect_well_formed(const std::string& out)
{
    for (const std::string& line : lines_of(out))
        EXPECT_TRUE(line.rfind("ok: ", 0) == 0 || line.rfind("problem: ", 0) == 0
                    || line.rfind("note: ", 0) == 0)
            << line;
}

support::ProcessResult run_doctor(const std::string& board, const std::string& run_folder,
                                  const std::vector<std::string>& prefix)
{
    std::vector<std::string> argv = prefix;
    for (const std::string& a :
         {support::build_path("orvisto-doctor"), std::string("--board"), board})
        argv.push_back(a);
    support::ProcessOptions options;
    options.cwd = run_folder;
    options.unset = {"DISPLAY"};
    support::ProcessResult r = support::run(argv, options, 60);
    expect_well_formed(r.out);
    return r;
}

void set_like_a_fresh_port(const std::string& port)
{
    // O_NOCTTY keeps the port from becoming the test's controlling terminal.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    t.c_cflag &= ~HUPCL;
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
}

}  // namespace doctor
