/*
 * Opens a picture source as a Scene: a still image when OpenCV decodes the path as one, otherwise
 * a recording read through VideoCapture. The entry point returns a new object that the caller
 * owns, or null.
 */
#include "DevTools/Webcam/picture_file.h"

#include <algorithm>
#include <memory>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "DevTools/Webcam/still_scene.h"

namespace webcam {

namespace {

// A recording, one of its frames a capture, from its start again at its end.
class RecordedScene : public Scene {
public:
    explicit RecordedScene(std::string source) : source_(std::move(source)) {}
    bool open() { return capture_.open(source_) && capture_.read(frame_) && !frame_.empty(); }
    const cv::Mat& at(uint64_t frame, uint64_t& version) override
    {
        // The recording plays on through the captures nobody took.
        for (uint64_t skip = frame > shown_ + 1 ? std::min<uint64_t>(frame - shown_ - 1, kMaxSkip)
                                                : 0;
             skip; --skip)
            if (!capture_.grab()) break;
        // A separate Mat, so that frame_ keeps the last good picture if both the read and the
        // reopening fail.
        cv::Mat next;
        if (!capture_.read(next) || next.empty()) {
            if (capture_.open(source_)) capture_.read(next);
        }
        if (!next.empty()) frame_ = next;
        shown_ = frame;
        // A new version each call, so Payloads takes it as a new picture.
        version = ++read_;
        return frame_;
    }

private:
    std::string source_;
    cv::VideoCapture capture_;
    // Bounds the catching up: going from capture 4 to 8 skips three frames, but from 4 to 104 only
    // 30 of the 99.
    static constexpr uint64_t kMaxSkip = 30;
    cv::Mat frame_;
    uint64_t shown_ = 0, read_ = 0;
};

}  // namespace

}  // namespace webcam

extern "C" __attribute__((visibility("default"))) webcam::Scene*
orvisto_webcam_open_picture_file(const char* source)
{
    const std::string path = source;
    // A '%' marks a sequence pattern, which goes straight to the video reader.
    if (path.find('%') == std::string::npos) {
        cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        if (!image.empty()) return new webcam::StillScene(std::move(image));
    }
    auto recording = std::make_unique<webcam::RecordedScene>(path);
    if (!recording->open()) return nullptr;
    return recording.release();
}
