// Whether the programs' windows can open at all.
#pragma once

// True when the X display named by DISPLAY can be opened. Otherwise writes
// one line on standard error naming the display it tried and returns false.
// Call it before anything touches SFML or HighGUI: both abort the process
// when they find no display. Its connection stays open for the rest of
// the run.
bool display_available();
