// orvisto-doctor: says what stops the tracker, or the follower, on this
// machine, and what to do about it. Run from the run folder; it moves no
// servo.
#include "Doctor/check_table.h"
#include "Doctor/doctor_options.h"
#include "Doctor/report.h"

int main(int argc, char** argv)
{
    DoctorOptions options;
    const option_table::Parse line = parse_doctor_options(argc, argv, options);
    if (line.outcome != option_table::Outcome::run)
        return option_table::answer(line, "orvisto-doctor", doctor_usage(argv[0]));
    CheckRun run;
    run.port = options.board.empty() ? own_port(options.checked) : options.board;
    run.publish = options.publish;
    return exit_status(
        run_checks(checks_of(options.checked, !options.publish.empty()), run, stdout));
}
