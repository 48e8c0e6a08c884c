// The udev rule keeps DTR up across the tracker's closes and ModemManager
// off the port; without it the board resets at every message.
#include <unistd.h>

#include "Doctor/checks.h"
#include "Doctor/installation.h"

namespace {

const char* const kRuleName = "99-orvisto-board.rules";

// What to do, naming the rule file this copy has.
std::string install_advice(const Installation& where)
{
    const std::string rule = rule_file(where);
    std::string text = "the udev rule is not installed";
    if (where.installed) {
        const std::string folder = rule.substr(0, rule.rfind('/'));
        if (access(rule.c_str(), R_OK) == 0 && !udev_reads(folder))
            text += ": this installation put it in " + folder + ", which udev does not read";
        else if (access(rule.c_str(), R_OK) != 0)
            text += ": " + rule + " is missing too";
    }
    return text + "; install it with: sudo cp " + rule
           + " /etc/udev/rules.d/ && sudo udevadm "
             "control --reload, then plug the board in again";
}

}  // namespace

std::string find_udev_rule(const std::string& root)
{
    for (const char* const* folder = udev_rule_folders(); *folder != nullptr; ++folder) {
        std::string path = std::string(*folder) + "/" + kRuleName;
        if (access((root + path).c_str(), R_OK) == 0) return path;
    }
    return {};
}

void check_udev_rule(Findings& findings, const BoardPortState& board)
{
    const std::string found = find_udev_rule("");
    if (!found.empty()) {
        findings.ok("the udev rule is installed: " + found);
        return;
    }
    const std::string text = install_advice(this_installation());
    // Settings made by hand hold until the board is plugged in again.
    if (board.hupcl)
        findings.problem(text);
    else
        findings.note(text);
}
