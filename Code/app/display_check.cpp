/*
 * Tells whether an X server answers at the name in DISPLAY by opening a connection and closing it
 * at once; a failure gives its reason on standard error.
 */
#include "display_check.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

bool display_available()
{
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        std::fprintf(stderr, "cannot open display: DISPLAY is not set\n");
        return false;
    }
    Display* const display = XOpenDisplay(name);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open display %s\n", name);
        return false;
    }
    XCloseDisplay(display);
    return true;
}
