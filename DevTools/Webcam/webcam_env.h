// What orvisto-webcam tells its preload library through the environment,
// and what a tool around the launcher (orvisto-desk) tells the launcher:
// each variable's name once, for both sides.
#pragma once

namespace webcam {

// The launcher's options, as the library reads them in every process.
constexpr char kLayoutVariable[] = "ORVISTO_WEBCAM_LAYOUT";                 // --layout
constexpr char kPictureVariable[] = "ORVISTO_WEBCAM_PICTURE";               // --picture, made whole
constexpr char kLogVariable[] = "ORVISTO_WEBCAM_LOG";                       // --log, made whole
constexpr char kUnplugAfterVariable[] = "ORVISTO_WEBCAM_UNPLUG_AFTER";      // --unplug-after
constexpr char kLatencyVariable[] = "ORVISTO_WEBCAM_LATENCY_MS";            // --latency
constexpr char kStateFdVariable[] = "ORVISTO_WEBCAM_STATE_FD";              // the settings' file
constexpr char kNoiseVariable[] = "ORVISTO_WEBCAM_NOISE";                   // --noise
constexpr char kExposureModelVariable[] = "ORVISTO_WEBCAM_EXPOSURE_MODEL";  // --exposure-model
constexpr char kAwbModelVariable[] = "ORVISTO_WEBCAM_AWB_MODEL";            // --awb-model
// For tests whose checks do not depend on the sensor's pace: its frame
// period in milliseconds, whatever the node and the exposure say.
constexpr char kFramePeriodVariable[] = "ORVISTO_WEBCAM_FRAME_PERIOD_MS";
// To the launcher: the preload to load instead of its own, a variant that
// brings a scene hook (DevTools/Webcam/scene_hook.h); empty for its own.
constexpr char kPreloadVariable[] = "ORVISTO_WEBCAM_PRELOAD";

}  // namespace webcam
