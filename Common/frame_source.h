// The camera seam: the frame loop reads its frames through this.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

class FrameSource {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~FrameSource() = default;
    // Takes the next frame off the source, oldest first where frames queue
    // up, waiting for one when none is there; false when none comes.
    virtual bool grab() = 0;
    // The grabbed frame as an 8-bit BGR picture; false when there is none.
    virtual bool retrieve(cv::Mat& frame) = 0;
    // When the grabbed frame was captured, on the time line of now().
    virtual Clock::time_point captured_at() const = 0;
    // The source's clock.
    virtual Clock::time_point now() const { return Clock::now(); }
    // Returns once now() has reached t.
    virtual void sleep_until(Clock::time_point t) const { std::this_thread::sleep_until(t); }
    // After a grab that failed: whether the device went away (a camera
    // unplugged), rather than the source coming to its end.
    virtual bool gone() const { return false; }

    bool read(cv::Mat& frame) { return grab() && retrieve(frame); }
};

// A real camera, or anything else cv::VideoCapture opens.
class VideoCaptureSource : public FrameSource {
public:
    // capture: an opened one. cv::VideoCapture has no move: the copy kept
    // here shares the one capture with it.
    // device: the V4L2 node it captures from, empty for anything else.
    explicit VideoCaptureSource(const cv::VideoCapture& capture, std::string device = {});
    ~VideoCaptureSource() override;
    VideoCaptureSource(const VideoCaptureSource&) = delete;
    VideoCaptureSource& operator=(const VideoCaptureSource&) = delete;

    bool grab() override;
    bool retrieve(cv::Mat& frame) override { return capture_.retrieve(frame) && !frame.empty(); }
    Clock::time_point captured_at() const override { return captured_at_; }
    bool gone() const override { return gone_; }

private:
    cv::VideoCapture capture_;
    std::string device_;
    bool stamped_;  // the backend stamps frames with their capture time
    Clock::time_point captured_at_;
    bool gone_ = false;
};

// When a frame grabbed between `asked` and `got` was captured. V4L2 stamps
// its buffers on the monotonic clock, in ms (`backend_ms`, 0 when unknown);
// a stamp that is not a plausible recent time is not trusted. Without one, a
// grab that had to wait got a frame captured just then, while one that came
// at once took a frame that had been queued since before it was asked for.
FrameSource::Clock::time_point capture_time(double backend_ms, FrameSource::Clock::time_point asked,
                                            FrameSource::Clock::time_point got);

// The newest-frame policy: each read hands over a frame captured no earlier
// than the moment it was asked for, discarding any that queued up while the
// loop was busy or paused. One read still gives exactly one frame.
std::unique_ptr<FrameSource> newest_frame(std::unique_ptr<FrameSource> source);

// Opens the camera; null when it cannot be opened.
using CameraOpener = std::function<std::unique_ptr<FrameSource>()>;

// How a camera's reads choose their frame.
enum class CameraReads {
    // The newest-frame policy: for a loop that pauses between its frames.
    newest,
    // Each frame as the single driver buffer hands it over: for a loop that
    // never pauses, whose buffer holds at most the frame that came while it
    // worked. A camera's latency then costs no rate: the newest-frame
    // policy, which waits for a capture after the read began, would wait the
    // whole latency at every read.
    streaming,
};

// Camera number `index` as cameras.h numbers them (the second camera is 1),
// through OpenCV's V4L2 backend whatever else is installed: it asks the
// driver for a single buffer and stamps frames with their capture times.
// The newest-frame policy on top.
CameraOpener camera_index(int index, CameraReads reads = CameraReads::newest);
// The camera at a V4L2 device path, /dev/videoN or a /dev/v4l/by-id link,
// opened the same way.
CameraOpener camera_device(const std::string& path, CameraReads reads = CameraReads::newest);

// How a recording's frames are handed over.
enum class RecordingReads {
    // Each as soon as it is decoded: for a tool that reads a whole file.
    as_decoded,
    // At the recording's own frame rate, each stamped when it is handed
    // over, as a camera's: for a loop that follows the target live.
    at_its_rate,
};

// A video file or image sequence pattern, such as "frames/%04d.png"; never
// a FIFO or a socket. Frame by frame, the next one decoded while the loop
// works on the last: a recording has no queue to fall behind.
CameraOpener video_file(const std::string& source,
                        RecordingReads reads = RecordingReads::as_decoded);
