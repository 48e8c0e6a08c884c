// The tracker's window needs an X display.
#include <X11/Xlib.h>

#include <cstdlib>

#include "Doctor/checks.h"

void check_display(Findings& findings)
{
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        findings.problem("no display: DISPLAY is not set; run Orvisto from a desktop session "
                         "(or over ssh -X)");
        return;
    }
    Display* const display = XOpenDisplay(name);
    if (display == nullptr) {
        findings.problem(std::string("display ") + name + " does not open: is the desktop "
                         "session still running, and is XAUTHORITY right?");
        return;
    }
    XCloseDisplay(display);
    findings.ok(std::string("display ") + name + " opens");
}
