// The tracker's window needs an X display.
#include <X11/Xlib.h>

#include <cstdlib>

#include "Doctor/checks.h"

void check_display(Findings& findings, Checked checked)
{
    const char* const name = std::getenv("DISPLAY");
    // An empty DISPLAY is treated like a missing one. Only the advice depends on `checked`: the
    // follower can also run without a window.
    if (name == nullptr || *name == '\0') {
        findings.problem(checked == Checked::tracker
                             ? "no display: DISPLAY is not set; run Orvisto from a desktop session "
                               "(or over ssh -X)"
                             : "no display: DISPLAY is not set; run orvisto-follow from a desktop "
                               "session (or over ssh -X), or with --no-window");
        return;
    }
    // A set DISPLAY proves little, so a real connection is made; a stale session or a wrong
    // XAUTHORITY shows only here.
    Display* const display = XOpenDisplay(name);
    if (display == nullptr) {
        findings.problem(std::string("display ") + name
                         + " does not open: is the desktop "
                           "session still running, and is XAUTHORITY right?");
        return;
    }
    // The connection was only a test, and this is the one path that has one to close.
    XCloseDisplay(display);
    findings.ok(std::string("display ") + name + " opens");
}
