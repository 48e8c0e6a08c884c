// What a real camera does to the light that the exact emulation leaves out,
// each switched on by one of orvisto-webcam's options: sensor noise, an
// exposure time with its auto exposure loop, an auto white balance loop.
#pragma once

#include <string>
#include <vector>

namespace webcam {

struct CameraEffects {
    bool noise = false;           // --noise
    bool exposure_model = false;  // --exposure-model
    bool awb_model = false;       // --awb-model

    bool any() const { return noise || exposure_model || awb_model; }
    // Every effect on, as a real room's camera has them.
    static CameraEffects all() { return {true, true, true}; }

    // The launcher's options that ask for these effects.
    std::vector<std::string> launcher_options() const;
    // Into the environment the library reads in every process, and back.
    void to_environment() const;
    static CameraEffects from_environment();
};

}  // namespace webcam
