/*
 * Runs a list of checks in order, prints each one's name and result below its findings, and
 * tallies the results into the totals line and the exit status.
 */
#include "Doctor/report.h"

namespace {

void count(Totals& totals, Severity result)
{
    // Each check adds to exactly one of the three tallies, so they sum to checks.
    ++totals.checks;
    switch (result) {
    case Severity::ok:
        ++totals.ok;
        break;
    case Severity::note:
        ++totals.notes;
        break;
    case Severity::problem:
        ++totals.problems;
        break;
    }
}

std::string counted(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void print(std::FILE* out, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

}  // namespace

Totals run_checks(const std::vector<Check>& checks, CheckRun& run, std::FILE* out)
{
    Totals totals;
    for (const Check& check : checks) {
        // A new Findings each time, so one check's worst result does not carry into the next; only
        // run passes between checks.
        Findings findings(out);
        check.run(findings, run);
        count(totals, findings.result());
        print(out,
              std::string("check ") + check.name + ": " + severity_word(findings.result()) + "\n");
    }
    print(out, totals_line(totals) + "\n");
    return totals;
}

std::string totals_line(const Totals& totals)
{
    return "orvisto-doctor: " + counted(totals.checks, "check", "checks") + ", "
           + counted(totals.ok, "ok", "ok") + ", " + counted(totals.notes, "note", "notes") + ", "
           + counted(totals.problems, "problem", "problems");
}

// Notes alone still exit 0.
int exit_status(const Totals& totals) { return totals.problems > 0 ? 1 : 0; }
