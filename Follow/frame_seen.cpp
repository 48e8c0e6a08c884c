#include "Follow/frame_seen.h"

#include <climits>

#include "Code/vision/locator.h"

namespace {

// The band's mask, its buffers kept between frames: the locator reuses them.
const cv::Mat& band_mask(const cv::Mat& frame, const Band& band)
{
    thread_local cv::Mat hsv, mask;
    traitement(frame, hsv, mask, band.LowH, band.HighH, band.LowS, band.HighS, band.LowV,
               band.HighV);
    return mask;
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
    double x = 0, y = 0;
    if (!mask_centroid(band_mask(frame, band), &x, &y)) return {INT_MIN, INT_MIN, std::nullopt};
    return seen_at(x, y, frame.size());
}

std::vector<Blob> band_regions(const cv::Mat& frame, const Band& band)
{
    return find_blobs(band_mask(frame, band));
}

FrameSeen seen_of(const std::optional<Chosen>& chosen, cv::Size frame)
{
    if (!chosen) return {INT_MIN, INT_MIN, std::nullopt};
    FrameSeen s = seen_at(chosen->blob.centroid.x, chosen->blob.centroid.y, frame);
    s.offset->error = chosen->error;
    s.offset->fresh = chosen->fresh;
    return s;
}

std::optional<Expected> expected_in(const std::optional<Follower::Expected>& expected,
                                    cv::Size frame)
{
    if (!expected) return std::nullopt;
    return Expected{{expected->dx + frame.width / 2.0, expected->dy + frame.height / 2.0},
                    expected->sigma};
}
