// A UVC webcam's exposure: the time each frame integrates light, its auto
// exposure loop toward a mid-grey picture, the analogue gain it adds when
// the longest exposure is not enough, and the frame rate that a long
// exposure lowers while the dynamic frame rate is on.
#pragma once

namespace webcam {

// The exposure at which a scene's picture is the light the camera sees:
// a frame exposed twice as long is twice as bright.
constexpr double kReferenceExposureS = 1.0 / 60;

// What the camera's controls ask of the exposure.
struct ExposureSettings {
    bool automatic = true;          // auto_exposure: aperture priority
    double manual_s = 0;            // exposure_time_absolute, in seconds
    bool dynamic_framerate = true;  // exposure_dynamic_framerate
};

// One capture's exposure time and analogue gain.
struct Exposure {
    double seconds = kReferenceExposureS;
    double gain = 1;
};

class ExposureLoop {
public:
    // The mean luma (0-255) the loop brings the picture to.
    static constexpr double kTargetLuma = 118;
    // The loop's time constant, in log exposure.
    static constexpr double kTimeConstantS = 0.17;
    static constexpr double kMaxGain = 8;

    Exposure for_capture(const ExposureSettings& settings) const;
    // The time from one capture to the next at the exposure the next one takes.
    double frame_period_s(const ExposureSettings& settings) const;
    // A frame exposed as for_capture said came out with `mean_luma`,
    // `elapsed_s` after the one before: the loop moves toward mid-grey.
    void measured(const ExposureSettings& settings, double mean_luma, double elapsed_s);

private:
    // ln(exposure × gain / reference exposure): 0 at the reference.
    double log_brightness_ = 0;
};

}  // namespace webcam
