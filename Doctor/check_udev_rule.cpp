// The udev rule keeps DTR up across the tracker's closes and ModemManager
// off the port; without it the board resets at every message.
#include <unistd.h>

#include "Doctor/checks.h"

namespace {

const char* const kRuleName = "99-orvisto-board.rules";
// Where an administrator puts it, where the package does, and where
// `sudo cmake --install build` does.
const char* const kRuleFolders[] = {"/etc/udev/rules.d", "/usr/lib/udev/rules.d",
                                    "/lib/udev/rules.d", "/usr/local/lib/udev/rules.d"};

}  // namespace

void check_udev_rule(Findings& findings, const BoardPortState& board)
{
    for (const char* folder : kRuleFolders) {
        const std::string path = std::string(folder) + "/" + kRuleName;
        if (access(path.c_str(), R_OK) == 0) {
            findings.ok("the udev rule is installed: " + path);
            return;
        }
    }
    const std::string text = std::string("the udev rule is not installed: sudo cp Board/")
                             + kRuleName + " /etc/udev/rules.d/ && sudo udevadm control "
                                           "--reload, then plug the board in again";
    // Settings made by hand hold until the board is plugged in again.
    if (board.hupcl)
        findings.problem(text);
    else
        findings.note(text);
}
