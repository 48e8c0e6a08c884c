// The live tuning session: sliders, the locator's views, teach by click.
#pragma once

#include <string>

#include "Common/frame_source.h"
#include "Tune/band_edit.h"

struct TunerSetup {
    CameraOpener open;
    std::string name;           // the source, for messages
    bool faces = false;         // also the face detector's view
    std::string camera_device;  // a camera's node, whose exposure lock is shown
    std::string save_band;      // a file for the band at the end, when given
};

// Runs until a key is pressed or one of the windows is closed, then prints
// the band on standard output, and into save_band when given. Returns the
// exit status: 1 when the source cannot be opened or gives no frame, or the
// band's file cannot be written.
int run_tuner(const TunerSetup& setup);
