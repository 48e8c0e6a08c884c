#include "Follow/follow_loop.h"

#include <cstdio>

#include "Board/servos.h"
#include "Follow/board_report.h"

FollowLoop::FollowLoop(const FollowSettings& settings, const std::optional<Wiring>& wiring,
                       const Band& band, LoopParts parts)
    : settings_(settings), wiring_(wiring), band_(band), parts_(std::move(parts))
{
}

int FollowLoop::run()
{
    start_ = parts_.source.now();
    cv::Mat frame;
    while (!parts_.close() && parts_.source.read(frame))
        if (const std::optional<int> end = handle(frame)) return *end;
    if (parts_.source.gone()) {
        std::fprintf(stderr, "orvisto-follow: the camera %s is gone\n", parts_.camera_name.c_str());
        return 1;
    }
    return 0;
}

std::optional<Wiring> FollowLoop::learned_lens() const
{
    if (!follower_ || !follower_->lens_learned()) return std::nullopt;
    return follower_->wiring();
}

std::optional<int> FollowLoop::handle(const cv::Mat& frame)
{
    const double captured = seconds(parts_.source.captured_at());
    const double now = seconds(parts_.source.now());
    const FrameSeen seen = locate_target(frame, band_);
    Follower& follower = follower_for(frame);
    follower.frame(captured, seen.offset, now);
    status_.frame(now, now - captured, seen.offset.has_value());
    std::optional<LineWriter::Message> sent;
    if (parts_.board)
        if (const std::optional<int> end = send(now, sent)) return end;
    if (!hand_on({frame, captured, now, seen, follower.pose_at(captured), sent, status_})) return 0;
    return std::nullopt;
}

std::optional<int> FollowLoop::send(double now, std::optional<LineWriter::Message>& sent)
{
    sent = follower_->take(now);
    if (sent)
        if (const std::optional<int> end =
                run_end(parts_.board->write(sent->bytes), parts_.board_name))
            return end;
    // Also while nothing is sent: a board unplugged at rest ends the run.
    if (!parts_.board->present()) return run_end(PortResult::gone, parts_.board_name);
    if (sent) status_.message(now);
    return std::nullopt;
}

// Every sink takes the frame, the trace before a window that closes.
bool FollowLoop::hand_on(const FrameReport& report)
{
    bool going = true;
    for (FrameSink* sink : parts_.sinks) going = sink->take(report) && going;
    return going;
}

// Made at the first frame: the default wiring is the frames' width's.
Follower& FollowLoop::follower_for(const cv::Mat& frame)
{
    if (!follower_) {
        FollowSettings s = settings_;
        s.wiring = wiring_.value_or(default_wiring(frame.cols));
        // Without a calibration the lens is a guess, to be learned; with
        // one, learned too when the settings ask for it.
        if (!wiring_) s.lens = Lens::assumed;
        follower_.emplace(s, WholePose{START_PAN, START_TILT}, BoardPose::unknown);
    }
    return *follower_;
}

double FollowLoop::seconds(FrameSource::Clock::time_point t) const
{
    return std::chrono::duration<double>(t - start_).count();
}
