// orvisto-follow --calibrate on the real mount: from the start pose, pan is
// turned kDegrees each way, then tilt, and the target's centroid is taken
// once each pose has settled in the frames. The wiring found is printed and
// written; a calibration that fails says why and writes nothing.
#pragma once

#include <string>

#include "Board/host/board_port.h"
#include "Code/vision/band.h"
#include "Common/close_signals.h"
#include "Common/frame_source.h"

// How far each servo turns each way.
constexpr int kCalibrationDegrees = 4;
// From a pose's message to the first frame measured there: the servos'
// travel, the camera's latency and a frame, with room to spare.
constexpr double kCalibrationSettle = 0.8;  // seconds

// Returns the exit status.
int learn_wiring(FrameSource& source, BoardPort& port, const Band& band, const std::string& path,
                 const CloseOnSignals& signals);
