// The window: each frame with the tracker's marks on the target and the
// status line under it; a click on a region picks it as the target. Open
// while this lives.
#pragma once

#include <optional>

#include <opencv2/core/types.hpp>

#include "Follow/frame_sink.h"

class StatusWindow : public FrameSink {
public:
    StatusWindow();
    ~StatusWindow() override;
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    // False once the window was closed or a key pressed.
    bool take(const FrameReport& report) override;

    // Where the picture was last clicked since the last call, if anywhere.
    std::optional<cv::Point2d> clicked();

private:
    static void on_mouse(int event, int x, int y, int flags, void* self);

    std::optional<cv::Point2d> click_;
    int picture_rows_ = 0;
};
