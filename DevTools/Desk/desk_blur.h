// Motion blur: a capture's picture is the average of what the camera saw
// over its exposure, taken as sub-frames at instants spread over it, as
// many as the smear has pixels, up to a cap.
#pragma once

#include <opencv2/core.hpp>

namespace desk {

constexpr int kMaxSubFrames = 16;

// One sub-frame per pixel of smear; one when nothing moved.
int sub_frames_for(double smear_px);
// The instant of sub-frame i of n over an exposure of exposure_s ending at
// end_s: the middle of its share, the last one nearest the end.
double sub_frame_time(double end_s, double exposure_s, int i, int n);

// The sub-frames' sum, and their average.
class ExposureSum {
public:
    void add(const cv::Mat& frame);
    // The average of those added, as an 8-bit frame; the sum starts again.
    void average(cv::Mat& frame);

private:
    cv::Mat sum_;
    int count_ = 0;
};

}  // namespace desk
