// orvisto-doctor --follow: what orvisto-follow needs.
#include "Doctor/checks.h"
#include "Follow/board_path.h"

void check_follower(Findings& findings, const std::string& board)
{
    check_display(findings, Checked::follower);
    check_follower_camera(findings);
    BoardPortState port =
        check_board(findings, board.empty() ? default_board_path() : board, Checked::follower);
    // The follower holds the port open: a port that drops DTR at a close
    // resets the board only at the open, which the follower waits out.
    port.hupcl = false;
    check_udev_rule(findings, port);
    check_calibration(findings);
}
