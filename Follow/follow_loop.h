// orvisto-follow's second phase, once the files are read and the camera and
// the board set up: each frame through the locator and the law, the
// messages to the board, and the frame on to the sinks, until a close
// request, a sink's close, the frames' end or a board that fails. Time is
// the frame source's: on a source whose clock the caller steps, the loop is
// the program on that clock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Common/frame_source.h"
#include "Follow/adaptive_band.h"
#include "Follow/band_picker.h"
#include "Follow/board_link.h"
#include "Follow/close_request.h"
#include "Follow/command_source.h"
#include "Follow/follower.h"
#include "Follow/frame_sink.h"
#include "Follow/outside_control.h"
#include "Follow/pick_request.h"
#include "Follow/status_line.h"
#include "Follow/target_choice.h"

struct LoopParts {
    FrameSource& source;
    BoardLink* board;  // none: the run sends nothing
    CloseRequest close;
    std::vector<FrameSink*> sinks;  // in the order they take each frame
    std::string camera_name;        // for the lines that end the run
    std::string board_name;
    PickRequest pick;                   // none: nothing picks the target but its start
    CommandSource* commands = nullptr;  // none: the law alone steers
};

class FollowLoop {
public:
    // `wiring`: the calibration's; without one, the desk's default for the
    // frames' width, its lens learned whatever the settings' `lens`. `band`:
    // the user's, following the target's colour or not.
    FollowLoop(const FollowSettings& settings, const std::optional<Wiring>& wiring,
               const AdaptiveBand& band, LoopParts parts);

    // Runs to the end and returns the exit status, having said in one line
    // on stderr why when it is not 0.
    int run();
    // The wiring with the lens's scale learned in the run; none when
    // nothing was learned.
    std::optional<Wiring> learned_lens() const;

private:
    // The status that one frame ends the run with, if it does.
    std::optional<int> handle(const cv::Mat& frame);
    // The chosen target among the frame's regions, as the law takes it.
    FrameSeen seen_in(const cv::Mat& frame, const Follower& follower, double captured, double now);
    // The message due at `now` sent; the status when the board ends the run.
    std::optional<int> send(double now, std::optional<LineWriter::Message>& sent);
    std::optional<LineWriter::Message> next_message(double now);
    void take_commands(const cv::Mat& frame);
    FrameReport report(const cv::Mat& frame, double captured, double now, const FrameSeen& seen,
                       const std::optional<LineWriter::Message>& sent) const;
    bool hand_on(const FrameReport& report);
    Follower& follower_for(const cv::Mat& frame);
    double seconds(FrameSource::Clock::time_point t) const;

    FollowSettings settings_;
    std::optional<Wiring> wiring_;
    AdaptiveBand band_;
    LoopParts parts_;
    FrameSource::Clock::time_point start_;
    double wall_offset_ = 0;  // seconds from the source's clock to the wall clock
    std::optional<Follower> follower_;
    TargetChoice choice_;
    FollowSettings in_use_;  // the follower's, its wiring chosen
    BandPicker picker_;
    OutsideControl control_;
    StatusLine status_;
};
