// orvisto-doctor --follow: what orvisto-follow needs.
#include "Board/host/board_path.h"
#include "Doctor/checks.h"

void check_follower(Findings& findings, const std::string& board)
{
    check_display(findings, Checked::follower);
    check_follower_camera(findings);
    // Weighed for the follower, a port that drops DTR at a close is no
    // problem (it resets the board at the open, which the follower waits
    // out), so the rule's absence is only a note.
    const BoardPortState port =
        check_board(findings, board.empty() ? default_board_path() : board, Checked::follower);
    check_udev_rule(findings, port);
    check_calibration(findings);
}
