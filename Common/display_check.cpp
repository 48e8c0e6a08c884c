#include "Common/display_check.h"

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
    // Kept open while the program runs: an X server left with no client
    // resets, refusing connections meanwhile (Xvfb does, unless told
    // -noreset, as xvfb-run starts it), and the window library's own
    // connection just after would fail, which SFML and HighGUI both answer
    // with an abort.
    static Display* kept = nullptr;
    if (kept != nullptr) XCloseDisplay(kept);
    kept = display;
    return true;
}
