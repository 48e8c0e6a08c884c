/*
 * Turns a scene's picture into the bytes a webcam stream carries. For each capture, Payloads tells
 * the scene the exposure, fetches the picture, crops and scales it to the stream's size, applies
 * the tone and encodes it as MJPEG or YUYV. Without a Development the bytes are cached by picture
 * version, format, size and tone; with one, the sized picture is developed and encoded afresh.
 * Working images are members, so calls on one Payloads must not overlap.
 */
#include "DevTools/Webcam/picture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <linux/videodev2.h>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include "DevTools/Webcam/exposure_loop.h"
#include "DevTools/Webcam/still_scene.h"
#include "Rig/scene.h"
#include "Rig/scene_view.h"
#include "Rig/target.h"

namespace webcam {

namespace {

constexpr std::size_t kCachedPayloads = 16;
// What webcams' MJPEG streams are encoded at.
constexpr int kJpegQuality = 80;

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

std::unique_ptr<Scene> simulated_scene(double pan, double tilt)
{
    // Drawn once, at time 0 with a target that stays put, so one frame serves for all captures.
    SceneView view(make_scene(), Target(Target::Motion::still, kSceneSize));
    cv::Mat frame;
    view.render(0, pan, tilt, frame);
    return std::make_unique<StillScene>(std::move(frame));
}

// Packs two pixels into four bytes, Y0 U Y1 V: each keeps its own luma, and the pair shares chroma
// taken from its rounded mean. The width must be even, as pixels are taken in pairs.
void to_yuyv(const cv::Mat& bgr, std::vector<uint8_t>& out)
{
    out.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 2);
    uint8_t* o = out.data();
    for (int y = 0; y < bgr.rows; ++y) {
        const uint8_t* p = bgr.ptr<uint8_t>(y);
        for (int x = 0; x + 1 < bgr.cols; x += 2, p += 6, o += 4) {
            const int b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[3], g1 = p[4], r1 = p[5];
            const int b = (b0 + b1 + 1) / 2, g = (g0 + g1 + 1) / 2, r = (r0 + r1 + 1) / 2;
            // Weights are in 256ths, with 128 added to round: white gives (220 * 255 + 128) >> 8 =
            // 219, plus 16 is 235; black gives 16.
            o[0] = clamp_byte(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
            o[1] = clamp_byte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            o[2] = clamp_byte(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
            o[3] = clamp_byte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
}

void to_jpeg(const cv::Mat& bgr, std::vector<uint8_t>& out)
{
    tjhandle encoder = tjInitCompress();
    if (!encoder) throw std::runtime_error("tjInitCompress failed");
    // Null lets TurboJPEG allocate the output, so tjFree must release it; a failed compression
    // throws only after the cleanup.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int failed =
        tjCompress2(encoder, bgr.data, bgr.cols, static_cast<int>(bgr.step), bgr.rows, TJPF_BGR,
                    &jpeg, &size, TJSAMP_422, kJpegQuality, TJFLAG_FASTDCT);
    if (!failed) out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    if (failed) throw std::runtime_error("tjCompress2 failed");
}

void apply_tone(const cv::Mat& bgr, const Tone& tone, cv::Mat& out)
{
    if (tone == Tone{}) {
        out = bgr;
        return;
    }
    // One table per channel: blue cools, red warms.
    const int gains[3] = {tone.gain64 * (100 - tone.warmth) / 100, tone.gain64,
                          tone.gain64 * (100 + tone.warmth) / 100};
    // A gain64 of 64 keeps levels as they are. With warmth 10 the gains become 57, 64 and 70, so
    // level 100 turns into 89 in blue, 100 in green and 109 in red, before the offset.
    cv::Mat table(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c)
            table.at<cv::Vec3b>(v)[c] = clamp_byte((v * gains[c] + 32) / 64 + tone.offset);
    cv::LUT(bgr, table, out);
}

const cv::Mat& Payloads::sized(const cv::Mat& picture, uint64_t version, int width, int height)
{
    if (picture.cols == width && picture.rows == height) return picture;
    if (sized_version_ != version || sized_.cols != width || sized_.rows != height) {
        // As a sensor's other modes do: the middle of the picture, scaled to
        // fill the frame, its shapes kept.
        const double scale = std::max(static_cast<double>(width) / picture.cols,
                                      static_cast<double>(height) / picture.rows);
        // For 640x480 from 1920x1080 the larger ratio, 0.444, wins, so the middle is 1440x1080
        // starting at x = 240. The min keeps rounding from reaching past the picture.
        const int w = std::min(picture.cols, static_cast<int>(std::lround(width / scale)));
        const int h = std::min(picture.rows, static_cast<int>(std::lround(height / scale)));
        const cv::Rect middle((picture.cols - w) / 2, (picture.rows - h) / 2, w, h);
        cv::resize(picture(middle), sized_, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        sized_version_ = version;
    }
    return sized_;
}

namespace {

void encode(const cv::Mat& toned, uint32_t fourcc, std::vector<uint8_t>& bytes)
{
    if (fourcc == V4L2_PIX_FMT_MJPEG)
        to_jpeg(toned, bytes);
    else
        to_yuyv(toned, bytes);
}

}  // namespace

const std::vector<uint8_t>& Payloads::payload(uint64_t frame, uint32_t fourcc, int width,
                                              int height, const Tone& tone,
                                              Development* development)
{
    // Set before at(), since it applies to the capture about to be fetched.
    scene_->expose(development ? development->exposure_s() : kReferenceExposureS);
    uint64_t version = 0;
    const cv::Mat& picture = scene_->at(frame, version);
    if (development) {
        // Every frame its own: its noise, its loops' state.
        development->develop(sized(picture, version, width, height), developed_);
        apply_tone(developed_, tone, toned_);
        encode(toned_, fourcc, developed_bytes_);
        return developed_bytes_;
    }
    ++uses_;
    for (Entry& e : cache_) {
        if (e.version == version && e.fourcc == fourcc && e.width == width && e.height == height
            && e.tone == tone) {
            e.used = uses_;
            return e.bytes;
        }
    }
    // A new picture makes every older entry stale.
    cache_.erase(std::remove_if(cache_.begin(), cache_.end(),
                                [&](const Entry& e) { return e.version != version; }),
                 cache_.end());
    // Sixteen entries of the current picture may stay; a seventeenth pushes out the least recently
    // used.
    if (cache_.size() >= kCachedPayloads)
        cache_.erase(
            std::min_element(cache_.begin(), cache_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; }));
    apply_tone(sized(picture, version, width, height), tone, toned_);
    Entry entry{version, fourcc, width, height, tone, uses_, {}};
    encode(toned_, fourcc, entry.bytes);
    // Added only once encoded, so a throw from the encoder leaves no empty entry to be found
    // later.
    cache_.push_back(std::move(entry));
    return cache_.back().bytes;
}

}  // namespace webcam
