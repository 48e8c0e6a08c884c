#include "display_opens.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

bool display_opens()
{
    const char* const name = std::getenv("DISPLAY");
    Display* const display = name && *name ? XOpenDisplay(name) : nullptr;
    if (display == nullptr) {
        if (name && *name)
            std::fprintf(stderr, "cannot open display %s\n", name);
        else
            std::fprintf(stderr, "cannot open display: DISPLAY is not set\n");
        return false;
    }
    // Kept open while the program runs: an X server left with no client
    // resets, refusing connections meanwhile (Xvfb does, unless told
    // -noreset), and HighGUI's own connection just after would fail.
    static Display* kept = nullptr;
    if (kept != nullptr) XCloseDisplay(kept);
    kept = display;
    return true;
}
