// A recording played as a camera would give it: at its own frame rate, each
// frame captured, for the loop, when it is handed over.
#pragma once

#include <memory>

#include "Common/frame_source.h"

// The rate a recording says it was made at, when that is a rate a camera
// could have; kDefaultFps when it says none (0) or nonsense.
constexpr double kDefaultFps = 30;
double playback_fps(double said);

// Every read of source, each no sooner than one frame period (1/fps) after
// the one before on source's clock, without a burst to catch up on a loop
// that fell behind; a frame's capture time is the moment it was handed over.
std::unique_ptr<FrameSource> at_frame_rate(std::unique_ptr<FrameSource> source, double fps);
