// The camera seam: the frame loop reads its frames through this.
#pragma once

#include <functional>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Fills frame with the next 8-bit BGR picture; false when none comes.
    virtual bool read(cv::Mat& frame) = 0;
};

// A real camera, or anything else cv::VideoCapture opens.
class VideoCaptureSource : public FrameSource {
public:
    explicit VideoCaptureSource(cv::VideoCapture capture) : capture_(std::move(capture)) {}
    bool read(cv::Mat& frame) override { return capture_.read(frame) && !frame.empty(); }

private:
    cv::VideoCapture capture_;
};

// Opens the camera; null when it cannot be opened.
using CameraOpener = std::function<std::unique_ptr<FrameSource>()>;

// Camera number `index` through the system's video capture.
CameraOpener camera_index(int index);
// A video file or image sequence pattern, such as "frames/%04d.png"; never
// a FIFO or a socket.
CameraOpener video_file(const std::string& source);
