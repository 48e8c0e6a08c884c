// orvisto-doctor: says what stops the tracker on this machine, and what to
// do about it. Run from the run folder; it moves no servo.
#include "Doctor/checks.h"
#include "Doctor/doctor_options.h"

int main(int argc, char** argv)
{
    DoctorOptions options;
    const option_table::Parse line = parse_doctor_options(argc, argv, options);
    if (line.outcome != option_table::Outcome::run)
        return option_table::answer(line, "orvisto-doctor", doctor_usage(argv[0]));
    Findings findings(stdout);
    if (options.follow) {
        check_follower(findings, options.board_named ? options.board : "");
        return findings.exit_status();
    }
    check_display(findings);
    check_run_folder(findings);
    check_cameras(findings);
    const BoardPortState board = check_board(findings, options.board);
    check_udev_rule(findings, board);
    return findings.exit_status();
}
