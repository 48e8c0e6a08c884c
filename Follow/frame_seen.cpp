#include "Follow/frame_seen.h"

#include <climits>

#include "Code/vision/locator.h"

namespace {

// The locator's HSV frame and the band's mask, their buffers kept between
// frames: the locator reuses them, and the last frame's stay readable.
struct BandPixels {
    cv::Mat hsv, mask;
};
BandPixels& band_pixels()
{
    thread_local BandPixels pixels;
    return pixels;
}
const BandPixels& located(const cv::Mat& frame, const Band& band)
{
    BandPixels& p = band_pixels();
    traitement(frame, p.hsv, p.mask, band.LowH, band.HighH, band.LowS, band.HighS, band.LowV,
               band.HighV);
    return p;
}

// The marks at whole pixels, as the tracker draws them; the offset to the
// pixel's fraction, which the whole pixels would turn into a flicker of a
// tenth of a degree that the velocity estimate carries across the delay.
FrameSeen seen_at(double x, double y, cv::Size frame)
{
    return {static_cast<int>(x), static_cast<int>(y),
            Follower::Seen{x - frame.width / 2.0, y - frame.height / 2.0}};
}

}  // namespace

FrameSeen locate_target(const cv::Mat& frame, const Band& band)
{
    const BandPixels& p = located(frame, band);
    double x = 0, y = 0;
    if (!mask_centroid(p.mask, &x, &y)) return {INT_MIN, INT_MIN, std::nullopt};
    FrameSeen s = seen_at(x, y, frame.size());
    s.hsv = p.hsv;
    s.target = p.mask;
    return s;
}

std::vector<Blob> band_regions(const cv::Mat& frame, const Band& band)
{
    return find_blobs(located(frame, band).mask);
}

FrameSeen seen_of(const std::optional<Chosen>& chosen, cv::Size frame)
{
    if (!chosen) return {INT_MIN, INT_MIN, std::nullopt};
    FrameSeen s = seen_at(chosen->blob.centroid.x, chosen->blob.centroid.y, frame);
    s.offset->error = chosen->error;
    s.offset->fresh = chosen->fresh;
    // The target's pixels: the band's within the chosen region's box, so
    // that a look-alike elsewhere never colours what the band learns.
    const BandPixels& p = band_pixels();
    if (p.mask.size() == frame) {
        const cv::Rect box = chosen->blob.box & cv::Rect(cv::Point(0, 0), frame);
        s.target = cv::Mat::zeros(frame, CV_8UC1);
        p.mask(box).copyTo(s.target(box));
        s.hsv = p.hsv;
    }
    return s;
}

std::optional<Expected> expected_in(const std::optional<Follower::Expected>& expected,
                                    cv::Size frame)
{
    if (!expected) return std::nullopt;
    return Expected{{expected->dx + frame.width / 2.0, expected->dy + frame.height / 2.0},
                    expected->sigma};
}
