// The tracker's window, and the follower's unless --no-window, need an X
// display.
#include <X11/Xlib.h>

#include <cstdlib>

#include "Doctor/checks.h"

namespace {

// `unset` says what to do when DISPLAY is not set.
void check_display(Findings& findings, const char* unset)
{
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        findings.problem(std::string("no display: DISPLAY is not set; ") + unset);
        return;
    }
    Display* const display = XOpenDisplay(name);
    if (display == nullptr) {
        findings.problem(std::string("display ") + name
                         + " does not open: is the desktop "
                           "session still running, and is XAUTHORITY right?");
        return;
    }
    XCloseDisplay(display);
    findings.ok(std::string("display ") + name + " opens");
}

}  // namespace

void check_tracker_display(Findings& findings)
{
    check_display(findings, "run Orvisto from a desktop session (or over ssh -X)");
}

void check_follower_display(Findings& findings)
{
    check_display(findings, "run orvisto-follow from a desktop session (or over ssh -X), or with "
                            "--no-window");
}
