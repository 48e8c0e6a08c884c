#include "Follow/follow_loop.h"

#include <cstdio>
#include <utility>

#include "Board/servos.h"
#include "Follow/bearing.h"
#include "Follow/board_report.h"

FollowLoop::FollowLoop(const FollowSettings& settings, const std::optional<Wiring>& wiring,
                       const AdaptiveBand& band, LoopParts parts)
    : settings_(settings), wiring_(wiring), band_(band), parts_(std::move(parts)),
      choice_(settings.hold), picker_(band.band(), [this](cv::Point2d at) { choice_.pick(at); }),
      control_(settings, picker_)
{
}

int FollowLoop::run()
{
    start_ = parts_.source.now();
    // The wall clock's reading of the source's clock, taken once: each
    // capture's wall time is then its own time on it, however long the frame
    // waited to be handled.
    wall_offset_ =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()
        - std::chrono::duration<double>(start_.time_since_epoch()).count();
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
    Follower& follower = follower_for(frame);
    take_commands(frame);
    const FrameSeen seen = seen_in(frame, follower, captured, seconds(parts_.source.now()));
    // The law's time once the frame is located, when its message is written:
    // the servos act a locator's run after the frame came, which on a busy
    // machine may put their step after the next capture.
    const double now = seconds(parts_.source.now());
    // While the manual drive has the servos, the law's pose is not theirs.
    if (!control_.driving()) follower.frame(captured, seen.offset, now);
    status_.frame(now, now - captured, seen.offset.has_value());
    std::optional<LineWriter::Message> sent;
    if (parts_.board)
        if (const std::optional<int> end = send(now, sent)) return end;
    if (!hand_on(report(frame, captured, now, seen, sent))) return 0;
    return std::nullopt;
}

FrameSeen FollowLoop::seen_in(const cv::Mat& frame, const Follower& follower, double captured,
                              double now)
{
    if (parts_.pick)
        if (const std::optional<cv::Point2d> at = parts_.pick()) choice_.pick(*at);
    const std::optional<Chosen> chosen =
        choice_.choose(band_regions(frame, band_.band()), frame.size(),
                       expected_in(follower.expected(captured), frame.size()), now);
    const FrameSeen seen = seen_of(chosen, frame.size());
    band_.observe(captured, seen.hsv, seen.target);
    return seen;
}

// The commands that came since the last frame, on this one; a resume from
// the manual drive starts the law afresh where the drive left the servos.
void FollowLoop::take_commands(const cv::Mat& frame)
{
    if (!parts_.commands) return;
    picker_.show(frame);
    parts_.commands->poll(control_);
    if (const std::optional<WholePose> back = control_.handed_back())
        follower_.emplace(in_use_, *back, BoardPose::at_start);
}

std::optional<int> FollowLoop::send(double now, std::optional<LineWriter::Message>& sent)
{
    sent = next_message(now);
    if (sent)
        if (const std::optional<int> end =
                run_end(parts_.board->write(sent->bytes), parts_.board_name))
            return end;
    // Also while nothing is sent: a board unplugged at rest ends the run.
    if (!parts_.board->present()) return run_end(PortResult::gone, parts_.board_name);
    if (sent) status_.message(now);
    return std::nullopt;
}

std::optional<LineWriter::Message> FollowLoop::next_message(double now)
{
    if (control_.paused()) return std::nullopt;
    if (control_.driving()) return control_.take(now, follower_->pose_at(now));
    return follower_->take(now);
}

FrameReport FollowLoop::report(const cv::Mat& frame, double captured, double now,
                               const FrameSeen& seen,
                               const std::optional<LineWriter::Message>& sent) const
{
    const Pose pose = control_.pose_at(captured, follower_->pose_at(captured));
    std::optional<Pose> towards;
    if (seen.offset) towards = bearing(pose, seen.offset->dx, seen.offset->dy, in_use_.wiring);
    const FollowState law = follower_->searching() ? FollowState::searching
                            : seen.offset          ? FollowState::tracking
                                                   : FollowState::lost;
    const double monotonic =
        std::chrono::duration<double>(parts_.source.captured_at().time_since_epoch()).count();
    const double wall = monotonic + wall_offset_;
    return {frame, captured, now,     monotonic,           wall,   seen,
            pose,  sent,     towards, control_.state(law), status_};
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
        in_use_ = settings_;
        in_use_.wiring = wiring_.value_or(default_wiring(frame.cols));
        // Without a calibration the lens is a guess, to be learned; with
        // one, learned too when the settings ask for it.
        if (!wiring_) in_use_.lens = Lens::assumed;
        follower_.emplace(in_use_, WholePose{START_PAN, START_TILT}, BoardPose::unknown);
    }
    return *follower_;
}

double FollowLoop::seconds(FrameSource::Clock::time_point t) const
{
    return std::chrono::duration<double>(t - start_).count();
}
