// orvisto-doctor's report, as a compliance tool gives it: each check's
// findings, then its name and result, and a totals line at the end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Doctor/check_table.h"
#include "Doctor/findings.h"

struct Totals {
    int checks = 0;
    int ok = 0;
    int notes = 0;
    int problems = 0;
};

// Runs `checks` in order, printing to `out` as they go.
Totals run_checks(const std::vector<Check>& checks, CheckRun& run, std::FILE* out);

// "orvisto-doctor: 5 checks, 3 ok, 1 note, 1 problem".
std::string totals_line(const Totals& totals);

// 0 when no check found a problem, else 1.
int exit_status(const Totals& totals);
