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
    Position_moy(mask, &s.x, &s.y);
    if (s.x != INT_MIN) s.offset = Follower::Seen{s.x - frame.cols / 2.0, s.y - frame.rows / 2.0};
    return s;
}
