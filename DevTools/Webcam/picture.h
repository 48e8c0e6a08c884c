// What an emulated camera sends: the picture it looks at, toned by its
// controls and encoded in the stream's format, once per distinct picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "DevTools/Webcam/controls.h"

namespace webcam {

// What a camera looks at.
class Scene {
public:
    virtual ~Scene() = default;
    // The BGR picture of capture number `frame` (counted from the start of
    // a stream, one more each call); `version` is the same for the same picture.
    virtual const cv::Mat& at(uint64_t frame, uint64_t& version) = 0;
    // The exposure of the capture about to be asked for, in seconds.
    virtual void expose(double /*seconds*/) {}
    // The scene's light, relative to the desk's normal light, and its colour
    // temperature: hints for tests; a camera goes by the picture itself.
    virtual double light() const { return 1.0; }
    virtual double colour_temperature_k() const { return 5000; }
};

// One image, an image sequence ("f/%04d.png") or a video file, shown over
// and over; null when it cannot be read.
std::unique_ptr<Scene> picture_scene(const std::string& source);
// The simulated scene through a camera that looks at pan, tilt (degrees).
std::unique_ptr<Scene> simulated_scene(double pan, double tilt);

// Frame payloads: YUYV or MJPG at a size, with a tone.
class Payloads {
public:
    explicit Payloads(std::unique_ptr<Scene> scene) : scene_(std::move(scene)) {}

    // The bytes of capture `frame`. Valid until the next call.
    const std::vector<uint8_t>& payload(uint64_t frame, uint32_t fourcc, int width, int height,
                                        const Tone& tone);

private:
    struct Entry {
        uint64_t version;
        uint32_t fourcc;
        int width, height;
        Tone tone;
        uint64_t used;
        std::vector<uint8_t> bytes;
    };
    const cv::Mat& sized(const cv::Mat& picture, uint64_t version, int width, int height);

    std::unique_ptr<Scene> scene_;
    // A still picture's few tones and sizes repeat: each is encoded once.
    std::vector<Entry> cache_;
    uint64_t uses_ = 0;
    cv::Mat sized_, toned_;
    uint64_t sized_version_ = ~0ull;
};

// The stream's encodings, BT.601 limited range as webcams send YUYV.
void to_yuyv(const cv::Mat& bgr, std::vector<uint8_t>& out);
void to_jpeg(const cv::Mat& bgr, std::vector<uint8_t>& out);
void apply_tone(const cv::Mat& bgr, const Tone& tone, cv::Mat& out);

}  // namespace webcam
