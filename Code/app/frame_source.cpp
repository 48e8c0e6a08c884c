#include "frame_source.h"

namespace {
std::unique_ptr<FrameSource> wrap_if_open(cv::VideoCapture capture)
{
    if (!capture.isOpened()) return nullptr;
    return std::make_unique<VideoCaptureSource>(std::move(capture));
}
}  // namespace

CameraOpener camera_index(int index)
{
    return [index] { return wrap_if_open(cv::VideoCapture(index)); };
}

CameraOpener video_file(const std::string& source)
{
    return [source] { return wrap_if_open(cv::VideoCapture(source)); };
}
