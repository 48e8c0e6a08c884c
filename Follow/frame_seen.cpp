#include "Follow/frame_seen.h"

#include <climits>

#include "Code/vision/locator.h"

FrameSeen locate_target(const cv::Mat& frame, const Band& band)
{
    // Kept between frames: the locator reuses their buffers.
    thread_local cv::Mat hsv, mask;
    traitement(frame, hsv, mask, band.LowH, band.HighH, band.LowS, band.HighS, band.LowV,
               band.HighV);
    FrameSeen s{INT_MIN, INT_MIN, std::nullopt};
    double x = 0, y = 0;
    if (!mask_centroid(mask, &x, &y)) return s;
    // The marks at whole pixels, as the tracker draws them; the offset to
    // the pixel's fraction, which the whole pixels would turn into a flicker
    // of a tenth of a degree that the velocity estimate carries across the
    // delay.
    s.x = static_cast<int>(x);
    s.y = static_cast<int>(y);
    s.offset = Follower::Seen{x - frame.cols / 2.0, y - frame.rows / 2.0};
    s.hsv = hsv;
    s.target = mask;
    return s;
}
