// webcam_queue_reader: reads a camera through OpenCV's V4L2 backend as the
// tracker's camera seam does, pausing between reads, and prints when each
// frame read was captured.
//
//   webcam_queue_reader NODE BUFFERS PAUSE_MS READS newest|queued
//
// One line a read, in microseconds of the monotonic clock:
//   read K began=... asked=... captured=... got=...
// (the pause began, the read was asked for, the frame's capture, the read returned).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <opencv2/videoio.hpp>

#include "Common/frame_source.h"

namespace {

using Clock = FrameSource::Clock;

long long us(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s NODE BUFFERS PAUSE_MS READS newest|queued\n", argv[0]);
        return 2;
    }
    const int buffers = std::atoi(argv[2]), pause_ms = std::atoi(argv[3]),
              reads = std::atoi(argv[4]);
    const bool newest = std::string(argv[5]) == "newest";

    cv::VideoCapture capture(argv[1], cv::CAP_V4L2);
    if (!capture.isOpened() || !capture.set(cv::CAP_PROP_BUFFERSIZE, buffers)) return 1;
    std::unique_ptr<FrameSource> camera = std::make_unique<VideoCaptureSource>(std::move(capture));
    if (newest) camera = newest_frame(std::move(camera));

    cv::Mat frame;
    if (!camera->read(frame)) return 1;  // the stream starts
    for (int k = 0; k < reads; ++k) {
        const Clock::time_point began = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        const Clock::time_point asked = Clock::now();
        if (!camera->read(frame)) return 1;
        const Clock::time_point got = Clock::now();
        std::printf("read %d began=%lld asked=%lld captured=%lld got=%lld\n", k, us(began),
                    us(asked), us(camera->captured_at()), us(got));
    }
    return 0;
}
