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

#include "Code/vision/band.h"
#include "Common/frame_source.h"
#include "Follow/board_link.h"
#include "Follow/close_request.h"
#include "Follow/follower.h"
#include "Follow/frame_sink.h"
#include "Follow/status_line.h"

struct LoopParts {
    FrameSource& source;
    BoardLink* board;  // none: the run sends nothing
    CloseRequest close;
    std::vector<FrameSink*> sinks;  // in the order they take each frame
    std::string camera_name;        // for the lines that end the run
    std::string board_name;
};

class FollowLoop {
public:
    // `wiring`: the calibration's; without one, the desk's default for the
    // frames' width, its lens learned whatever the settings' `lens`.
    FollowLoop(const FollowSettings& settings, const std::optional<Wiring>& wiring,
               const Band& band, LoopParts parts);

    // Runs to the end and returns the exit status, having said in one line
    // on stderr why when it is not 0.
    int run();
    // The wiring with the lens's scale learned in the run; none when
    // nothing was learned.
    std::optional<Wiring> learned_lens() const;

private:
    // The status that one frame ends the run with, if it does.
    std::optional<int> handle(const cv::Mat& frame);
    // The message due at `now` sent; the status when the board ends the run.
    std::optional<int> send(double now, std::optional<LineWriter::Message>& sent);
    bool hand_on(const FrameReport& report);
    Follower& follower_for(const cv::Mat& frame);
    double seconds(FrameSource::Clock::time_point t) const;

    FollowSettings settings_;
    std::optional<Wiring> wiring_;
    Band band_;
    LoopParts parts_;
    FrameSource::Clock::time_point start_;
    std::optional<Follower> follower_;
    StatusLine status_;
};
