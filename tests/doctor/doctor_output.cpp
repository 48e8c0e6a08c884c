/*
 * Turns the doctor's standard output into findings and check results, and runs the doctor so that
 * its output is checked each time. The text is split once by lines_of, and line_with, results_of
 * and expect_well_formed work on the lines: a finding is indented and starts with its kind, a
 * result starts with "check ". run_doctor passes its result through expect_well_formed before
 * handing it back, so its callers need look only for the findings they care about. The last two
 * functions prepare a run: a command prefix that makes file modes count, and a port's terminal
 * settings.
 */
#include "tests/doctor/doctor_output.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_dir.h"

namespace doctor {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing newline adds no empty line, but a blank line inside the text is kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

const char kFindingIndent[] = "  ";
const char kCheck[] = "check ";

bool starts_with(const std::string& text, const std::string& start)
{
    // Searching backwards from position 0 can match only at the start.
    return text.rfind(start, 0) == 0;
}

// The kind of a finding line, or empty.
std::string kind_of(const std::string& line)
{
    for (const char* kind : {"ok", "note", "problem"})
        if (starts_with(line, kFindingIndent + std::string(kind) + ": ")) return kind;
    return {};
}

int rank(const std::string& result) { return result == "problem" ? 2 : result == "note" ? 1 : 0; }

std::string counted(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string line_with(const std::string& out, const std::string& kind, const std::string& about)
{
    // An empty `about` is found in any line, so it asks for the first finding of that kind,
    // whatever it says.
    for (const std::string& line : lines_of(out))
        if (starts_with(line, kFindingIndent + kind + ": ")
            && line.find(about) != std::string::npos)
            return line;
    return {};
}

std::vector<CheckResult> results_of(const std::string& out)
{
    std::vector<CheckResult> results;
    for (const std::string& line : lines_of(out)) {
        // Split at the last ": ", so that a name may hold one itself: "check a: b: ok" is the
        // check "a: b" with the result "ok".
        const std::size_t colon = line.rfind(": ");
        if (starts_with(line, kCheck) && colon != std::string::npos)
            results.push_back({line.substr(std::strlen(kCheck), colon - std::strlen(kCheck)),
                               line.substr(colon + 2)});
    }
    return results;
}

std::vector<std::string> check_names(const std::string& out)
{
    std::vector<std::string> names;
    for (const CheckResult& r : results_of(out)) names.push_back(r.name);
    return names;
}

void expect_well_formed(const support::ProcessResult& r)
{
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    // A check's result is the worst of the findings just before it.
    std::string worst;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string kind = kind_of(line);
        if (!kind.empty()) {
            // The worst only rises: a note followed by an ok stays a note.
            if (worst.empty() || rank(kind) > rank(worst)) worst = kind;
            continue;
        }
        EXPECT_TRUE(starts_with(line, kCheck) && !worst.empty()) << line << "\n" << r.out;
        EXPECT_EQ(line.substr(line.rfind(": ") + 2), worst) << line << "\n" << r.out;
        // The next check must have findings of its own.
        worst.clear();
    }
    int ok = 0, notes = 0, problems = 0;
    const std::vector<CheckResult> results = results_of(r.out);
    for (const CheckResult& c : results) {
        ok += c.result == "ok";
        notes += c.result == "note";
        problems += c.result == "problem";
    }
    const int checks = static_cast<int>(results.size());
    // Five checks with one note and one problem must read "5 checks, 3 ok, 1 note, 1 problem".
    EXPECT_EQ(lines.back(), "orvisto-doctor: " + counted(checks, "check", "checks") + ", "
                                + counted(ok, "ok", "ok") + ", " + counted(notes, "note", "notes")
                                + ", " + counted(problems, "problem", "problems"))
        << r.out;
    EXPECT_EQ(r.status, problems > 0 ? 1 : 0) << r.out;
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
    expect_well_formed(r);
    return r;
}

std::vector<std::string> bound_by_file_modes()
{
    // Anyone but root is bound by file modes already, so needs no prefix.
    if (geteuid() != 0) return {};
    return {"setpriv", "--bounding-set=-dac_override", "--"};
}

void set_like_a_fresh_port(const std::string& port)
{
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    // Added to the flags the port has; those not named here stay as they were.
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    t.c_cflag &= ~HUPCL;
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    close(fd);
}

}  // namespace doctor
