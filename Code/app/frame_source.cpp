#include "frame_source.h"

#include <sys/stat.h>

namespace {

// A FIFO or a socket: opening it waits for the other end, maybe forever.
bool is_pipe(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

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
    return [source]() -> std::unique_ptr<FrameSource> {
        if (is_pipe(source)) return nullptr;
        return wrap_if_open(cv::VideoCapture(source));
    };
}
