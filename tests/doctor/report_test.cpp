// The doctor's report: each check's result is the worst it found, the
// totals line counts the results, and the exit status follows the totals.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Doctor/report.h"

namespace {

// The three finds_ functions stand in for real checks. Each ignores its CheckRun and reports fixed
// findings, so the totals and exit status a test sees come from the report's own rules and not
// from the machine it runs on.
void finds_ok(Findings& f, CheckRun&) { f.ok("all is well"); }
void finds_a_note(Findings& f, CheckRun&)
{
    f.ok("mostly well");
    f.note("a thing to know");
}
// The problem comes first on purpose: a report that took the last finding as the result would call
// this check a note. With finds_a_note, where the worst finding comes last, it shows that order
// does not matter.
void finds_a_problem(Findings& f, CheckRun&)
{
    f.problem("a thing that stops it");
    f.ok("and a thing that works");
    f.note("and a thing to know");
}

// One run of the report: the checks to run and what must come out. The totals count checks, not
// findings: "a_problem" makes six findings (three ok, two notes, one problem), yet its line reads
// 1 ok, 1 note, 1 problem.
struct TotalsCase {
    const char* name;
    std::vector<Check> checks;
    std::vector<std::string> results;  // each check's line, in order
    const char* totals;
    int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const TotalsCase& c, std::ostream* out) { *out << c.name; }

// What the report printed, line by line.
std::vector<std::string> printed(std::FILE* file)
{
    // The report has just been written through this same stream, so it stands at the end; C also
    // requires a reposition or flush between writing and reading.
    std::rewind(file);
    std::vector<std::string> lines;
    std::string line;
    // An int, since EOF must stay distinct from every char value.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // A line is kept only once its newline is read, so a last line without one would be
        // missing from the result.
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

class DoctorReport : public testing::TestWithParam<TotalsCase> {};

TEST_P(DoctorReport, TotalsTheResultsAndExitsByThem)
{
    const TotalsCase& c = GetParam();
    std::FILE* const out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CheckRun run;
    const Totals totals = run_checks(c.checks, run, out);
    std::vector<std::string> results;
    const std::vector<std::string> lines = printed(out);
    // The temporary file is deleted on closing, so its lines are read first.
    std::fclose(out);
    // Findings are indented, so only the checks' result lines start with "check " in the first
    // column.
    for (const std::string& line : lines)
        if (line.rfind("check ", 0) == 0) results.push_back(line);
    EXPECT_EQ(results, c.results);
    // back() on an empty vector is undefined, hence an assertion that ends the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.totals);
    EXPECT_EQ(totals_line(totals), c.totals);
    EXPECT_EQ(exit_status(totals), c.status);
}

// Notes alone leave the exit status at 0; one problem or several make it 1.
INSTANTIATE_TEST_SUITE_P(
    Results, DoctorReport,
    testing::Values(
        TotalsCase{"all_ok",
                   {{"display", finds_ok}, {"board", finds_ok}},
                   {"check display: ok", "check board: ok"},
                   "orvisto-doctor: 2 checks, 2 ok, 0 notes, 0 problems",
                   0},
        TotalsCase{"a_note",
                   {{"display", finds_ok}, {"cameras", finds_a_note}, {"board", finds_ok}},
                   {"check display: ok", "check cameras: note", "check board: ok"},
                   "orvisto-doctor: 3 checks, 2 ok, 1 note, 0 problems",
                   0},
        TotalsCase{"a_problem",
                   {{"display", finds_ok}, {"cameras", finds_a_note}, {"board", finds_a_problem}},
                   {"check display: ok", "check cameras: note", "check board: problem"},
                   "orvisto-doctor: 3 checks, 1 ok, 1 note, 1 problem",
                   1},
        TotalsCase{"problems_and_notes",
                   {{"cameras", finds_a_note},
                    {"board", finds_a_problem},
                    {"udev rule", finds_a_problem},
                    {"calibration", finds_a_note}},
                   {"check cameras: note", "check board: problem", "check udev rule: problem",
                    "check calibration: note"},
                   "orvisto-doctor: 4 checks, 0 ok, 2 notes, 2 problems",
                   1},
        TotalsCase{"one_check",
                   {{"display", finds_ok}},
                   {"check display: ok"},
                   "orvisto-doctor: 1 check, 1 ok, 0 notes, 0 problems",
                   0}),
    [](const testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

// The findings come before their check's line, indented, as found.
TEST(DoctorReport, PrintsTheFindingsBeforeTheirCheck)
{
    std::FILE* const out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CheckRun run;
    run_checks({{"board", finds_a_problem}}, run, out);
    // The whole output is compared, so an extra line or a changed order fails too.
    EXPECT_EQ(printed(out), (std::vector<std::string>{
                                "  problem: a thing that stops it", "  ok: and a thing that works",
                                "  note: and a thing to know", "check board: problem",
                                "orvisto-doctor: 1 check, 0 ok, 0 notes, 1 problem"}));
    std::fclose(out);
}

}  // namespace
