// Whether the viewer's window can open at all.
#pragma once

// True when the X display named by DISPLAY can be opened; otherwise one line
// on standard error names the display it tried. HighGUI aborts the process
// when it finds no display, so the viewer asks first. The connection stays
// open for the rest of the run.
bool display_opens();
