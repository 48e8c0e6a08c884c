/*
 * Paces a wrapped source by sleeping on that source's own clock before every grab but the first,
 * then stamps the frame with the time its grab returned.
 */
#include "Common/frame_rate.h"

#include <algorithm>

namespace {

using Clock = FrameSource::Clock;

// From a slide show to a fast camera's rate; containers that know no rate
// give 0, or a time base such as 90000.
constexpr double kSlowestFps = 1, kFastestFps = 240;

class AtFrameRate : public FrameSource {
public:
    AtFrameRate(std::unique_ptr<FrameSource> source, double fps)
        : source_(std::move(source)), period_(std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(1 / fps)))
    {
    }

    bool grab() override
    {
        if (started_) {
            // A late loop moves the schedule on instead of owing frames: at 25 fps, last due at
            // 100 ms and now at 190, due becomes 190, not 140, and the next is 230.
            due_ = std::max(due_ + period_, source_->now());
            source_->sleep_until(due_);
        } else {
            due_ = source_->now();
            started_ = true;
        }
        if (!source_->grab()) return false;
        // Read after the grab, so time spent waiting inside it counts.
        captured_at_ = source_->now();
        return true;
    }
    bool retrieve(cv::Mat& frame) override { return source_->retrieve(frame); }
    Clock::time_point captured_at() const override { return captured_at_; }
    Clock::time_point now() const override { return source_->now(); }
    void sleep_until(Clock::time_point t) const override { source_->sleep_until(t); }

private:
    std::unique_ptr<FrameSource> source_;
    Clock::duration period_;
    bool started_ = false;
    Clock::time_point due_, captured_at_;
};

}  // namespace

double playback_fps(double said)
{
    // NaN fails both comparisons, so it too gets the default.
    return said >= kSlowestFps && said <= kFastestFps ? said : kDefaultFps;
}

std::unique_ptr<FrameSource> at_frame_rate(std::unique_ptr<FrameSource> source, double fps)
{
    // Checking the rate here keeps the constructor's 1 / fps from dividing by zero.
    return std::make_unique<AtFrameRate>(std::move(source), playback_fps(fps));
}
