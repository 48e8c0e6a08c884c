#include "DevTools/Desk/desk_blur.h"

#include <algorithm>
#include <cmath>

namespace desk {

int sub_frames_for(double smear_px)
{
    if (!(smear_px > 1)) return 1;
    return std::min(kMaxSubFrames, static_cast<int>(std::ceil(smear_px)));
}

double sub_frame_time(double end_s, double exposure_s, int i, int n)
{
    return end_s - exposure_s * (n - i - 0.5) / n;
}

void ExposureSum::add(const cv::Mat& frame)
{
    if (count_ == 0)
        frame.convertTo(sum_, CV_16UC3);
    else
        cv::add(sum_, frame, sum_, cv::noArray(), CV_16UC3);
    ++count_;
}

void ExposureSum::average(cv::Mat& frame)
{
    sum_.convertTo(frame, CV_8UC3, 1.0 / std::max(count_, 1));
    count_ = 0;
}

}  // namespace desk
