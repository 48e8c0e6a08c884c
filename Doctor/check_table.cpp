#include "Doctor/check_table.h"

#include "Board/host/board_path.h"

namespace {

const std::vector<Check>& tracker_checks()
{
    static const std::vector<Check> checks = {
        {"display", [](Findings& f, CheckRun&) { check_tracker_display(f); }},
        {"run folder", [](Findings& f, CheckRun&) { check_run_folder(f); }},
        {"cameras", [](Findings& f, CheckRun&) { check_cameras(f); }},
        {"board", [](Findings& f, CheckRun& r) { r.board = check_tracker_board(f, r.port); }},
        {"udev rule", [](Findings& f, CheckRun& r) { check_udev_rule(f, r.board); }},
    };
    return checks;
}

// No run folder: the follower needs none of its assets.
const std::vector<Check>& follower_checks()
{
    static const std::vector<Check> checks = {
        {"display", [](Findings& f, CheckRun&) { check_follower_display(f); }},
        {"camera", [](Findings& f, CheckRun&) { check_follower_camera(f); }},
        // A port that drops DTR at a close is no problem to the follower (it
        // resets the board at the open, which the follower waits out), so
        // the board's check never reports HUPCL, and the rule's absence is
        // only a note.
        {"board", [](Findings& f, CheckRun& r) { r.board = check_follower_board(f, r.port); }},
        {"udev rule", [](Findings& f, CheckRun& r) { check_udev_rule(f, r.board); }},
        {"calibration", [](Findings& f, CheckRun&) { check_calibration(f); }},
    };
    return checks;
}

}  // namespace

std::vector<Check> checks_of(Checked checked, bool publishes)
{
    if (checked != Checked::follower) return tracker_checks();
    std::vector<Check> checks = follower_checks();
    // Last: the follower makes its socket once it is set to follow.
    if (publishes)
        checks.push_back({"publish socket",
                          [](Findings& f, CheckRun& r) { check_publish_socket(f, r.publish); }});
    return checks;
}

std::string own_port(Checked checked)
{
    return checked == Checked::follower ? default_board_path() : std::string("/dev/ttyACM0");
}
