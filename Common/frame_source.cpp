#include "Common/frame_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <opencv2/core/utils/logger.hpp>

#include "Common/cameras.h"
#include "Common/frame_rate.h"
#include "Common/read_ahead.h"

namespace {

// A FIFO or a socket: opening it waits for the other end, maybe forever.
bool is_pipe(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

using Clock = FrameSource::Clock;

// A grab that took this long waited for the camera to capture.
constexpr auto kWaited = std::chrono::milliseconds(4);
// Stamp of a frame known only to have queued up before it was asked for.
constexpr auto kLongAgo = std::chrono::hours(1);
// How far back a V4L2 buffer stamp may lie and still be believed.
constexpr auto kOldestStamp = std::chrono::seconds(10);
// More stale frames than any camera queues: the source's stamps cannot be
// trusted, and the loop must still get its frame.
constexpr int kMaxDiscards = 16;
// More signals in a row than a user sends while a frame is awaited.
constexpr int kMaxSignalRetries = 8;

class NewestFrame : public FrameSource {
public:
    explicit NewestFrame(std::unique_ptr<FrameSource> source) : source_(std::move(source)) {}

    bool grab() override
    {
        const Clock::time_point asked = source_->now();
        for (int discarded = 0;; ++discarded) {
            if (!source_->grab()) return false;
            if (source_->captured_at() >= asked || discarded == kMaxDiscards) return true;
        }
    }
    bool retrieve(cv::Mat& frame) override { return source_->retrieve(frame); }
    Clock::time_point captured_at() const override { return source_->captured_at(); }
    Clock::time_point now() const override { return source_->now(); }
    bool gone() const override { return source_->gone(); }

private:
    std::unique_ptr<FrameSource> source_;
};

// A signal (the close signals among them) that arrives while V4L2 waits for
// a frame breaks off the wait, not the stream: the grab goes on. The errno
// of the grab that failed, as V4L2 left it.
int grab_through_signals(cv::VideoCapture& capture)
{
    for (int attempt = 0;; ++attempt) {
        errno = 0;
        if (capture.grab()) return 0;
        const int err = errno;
        if (err != EINTR || attempt == kMaxSignalRetries) return err ? err : EIO;
    }
}

// Whether a V4L2 node is still there: udev takes an unplugged camera's away.
bool node_there(const std::string& device)
{
    struct stat st;
    return stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::unique_ptr<FrameSource> wrap_if_open(const cv::VideoCapture& capture,
                                          const std::string& device = {})
{
    if (!capture.isOpened()) return nullptr;
    return std::make_unique<VideoCaptureSource>(capture, device);
}

std::unique_ptr<FrameSource> open_device(const std::string& path, CameraReads reads)
{
    if (path.empty()) return nullptr;
    cv::VideoCapture capture(path, cv::CAP_V4L2);
    // A single buffer, so that little queues up.
    if (capture.isOpened()) capture.set(cv::CAP_PROP_BUFFERSIZE, 1);
    std::unique_ptr<FrameSource> camera = wrap_if_open(capture, path);
    if (!camera || reads == CameraReads::streaming) return camera;
    return newest_frame(std::move(camera));
}

}  // namespace

Clock::time_point capture_time(double backend_ms, Clock::time_point asked, Clock::time_point got)
{
    const Clock::time_point stamp(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(backend_ms)));
    if (backend_ms > 0 && stamp <= got && stamp >= asked - kOldestStamp) return stamp;
    return got - asked >= kWaited ? got : asked - kLongAgo;
}

VideoCaptureSource::VideoCaptureSource(const cv::VideoCapture& capture, std::string device)
    : capture_(capture), device_(std::move(device)),
      // Other backends give the position in a stream, not a capture time.
      stamped_(capture_.getBackendName() == "V4L2")
{
}

VideoCaptureSource::~VideoCaptureSource()
{
    // A gone camera cannot take its buffers back: the library's warning
    // would only repeat the program's own line.
    if (!gone_) return;
    namespace logging = cv::utils::logging;
    const logging::LogLevel level = logging::getLogLevel();
    logging::setLogLevel(std::min(level, logging::LOG_LEVEL_ERROR));
    capture_.release();
    logging::setLogLevel(level);
}

bool VideoCaptureSource::grab()
{
    const Clock::time_point asked = Clock::now();
    if (const int err = grab_through_signals(capture_)) {
        // The V4L2 core answers ENODEV once the device is unregistered.
        gone_ = !device_.empty() && (err == ENODEV || !node_there(device_));
        return false;
    }
    const Clock::time_point got = Clock::now();
    captured_at_ = capture_time(stamped_ ? capture_.get(cv::CAP_PROP_POS_MSEC) : 0, asked, got);
    return true;
}

std::unique_ptr<FrameSource> newest_frame(std::unique_ptr<FrameSource> source)
{
    return std::make_unique<NewestFrame>(std::move(source));
}

CameraOpener camera_index(int index, CameraReads reads)
{
    // The cameras are counted at each open: they come and go.
    return [index, reads] { return open_device(camera_node(index), reads); };
}

CameraOpener camera_device(const std::string& path, CameraReads reads)
{
    return [path, reads] { return open_device(path, reads); };
}

CameraOpener video_file(const std::string& source, RecordingReads reads)
{
    return [source, reads]() -> std::unique_ptr<FrameSource> {
        if (is_pipe(source)) return nullptr;
        const cv::VideoCapture capture(source);
        std::unique_ptr<FrameSource> recording = wrap_if_open(capture);
        if (!recording) return nullptr;
        recording = read_ahead(std::move(recording));
        if (reads == RecordingReads::as_decoded) return recording;
        return at_frame_rate(std::move(recording), capture.get(cv::CAP_PROP_FPS));
    };
}
