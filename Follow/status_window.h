// The window: each frame with the tracker's marks on the target and the
// status line under it. Open while this lives.
#pragma once

#include "Follow/frame_sink.h"

class StatusWindow : public FrameSink {
public:
    StatusWindow();
    ~StatusWindow() override;
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    // False once the window was closed or a key pressed.
    bool take(const FrameReport& report) override;
};
