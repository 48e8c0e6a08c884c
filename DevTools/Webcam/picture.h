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
    // The exposure time of the capture about to be asked for; the picture
    // is the light a 1/60 s exposure collects, whatever it is.
    virtual void expose(double /*seconds*/) {}
    // The light relative to the desk's normal light, and its colour
    // temperature: what the picture shows, told for tests only.
    virtual double light() const { return 1.0; }
    virtual double colour_temperature_k() const { return 5000; }
};

// What a sensor makes of the light before the camera's tone, when a real
// room's effects are asked for: the capture's exposure, which the scene is
// told, and the frame it develops from the scene's picture.
class Development {
public:
    virtual ~Development() = default;
    virtual double exposure_s() const = 0;
    virtual void develop(const cv::Mat& picture, cv::Mat& frame) = 0;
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

    // The bytes of capture `frame`. Valid until the next call. Without a
    // development, the picture as it is.
    const std::vector<uint8_t>& payload(uint64_t frame, uint32_t fourcc, int width, int height,
                                        const Tone& tone, Development* development = nullptr);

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
    cv::Mat sized_, toned_, developed_;
    std::vector<uint8_t> developed_bytes_;
    uint64_t sized_version_ = ~0ull;
};

// The stream's encodings, BT.601 limited range as webcams send YUYV.
void to_yuyv(const cv::Mat& bgr, std::vector<uint8_t>& out);
void to_jpeg(const cv::Mat& bgr, std::vector<uint8_t>& out);
void apply_tone(const cv::Mat& bgr, const Tone& tone, cv::Mat& out);

}  // namespace webcam
