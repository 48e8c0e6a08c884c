/*
 * Turns the mount through up to five poses, measures where the target lies at each, and hands the
 * two sweeps to calibrate(), whose wiring is printed and written. One Session carries the port,
 * the frame source and the run's state from pose to pose. Once that state leaves `going`, no
 * further test pose is sent, and learn_wiring() picks the ending from it. The start pose comes
 * first, then pan, tilt and the way back to the centre.
 */
#include "Follow/calibrate_run.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "Board/servos.h"
#include "Common/calibration_file.h"
#include "Follow/calibration.h"
#include "Follow/frame_seen.h"
#include "Follow/line_writer.h"

namespace {

constexpr int kFramesMeasured = 3;

// How a session stands: going on, ended by a close request, or failed for
// the reason in `why`.
enum class SessionState { going, interrupted, failed };

enum class Axis { pan, tilt };

class Session {
public:
    Session(FrameSource& source, BoardPort& port, const Band& band, const CloseOnSignals& signals)
        : source_(source), port_(port), band_(band), signals_(signals)
    {
    }

    // Sends the pose, waits for it to settle in the frames and gives the
    // target's mean centroid there; none when it was not in every frame.
    // The state leaves `going` when the camera, the board or a signal ended it.
    std::optional<Centroid> at(WholePose pose)
    {
        // The pose must be out before the settling time starts, and a write that did not finish
        // ends the session before a frame is read.
        switch (port_.write(message_bytes(pose))) {
        case PortResult::done:
            break;
        case PortResult::interrupted:
            return interrupt();
        case PortResult::stalled:
            return fail("the board stopped taking bytes");
        case PortResult::gone:
            return fail("the board is gone");
        }
        // Counted on the source's clock from after the write: 0.8 s gives 800 ms.
        const FrameSource::Clock::time_point settled =
            source_.now() + std::chrono::milliseconds(int(kCalibrationSettle * 1000));
        Centroid sum{0, 0};
        int measured = 0;
        cv::Mat frame;
        while (measured < kFramesMeasured) {
            if (signals_.requested()) return interrupt();
            if (!source_.read(frame)) return fail("the camera gave no frame");
            // Judged by capture time, not reading time, so a frame that waited in a queue while
            // the servos moved is skipped.
            if (source_.captured_at() < settled) continue;
            const FrameSeen seen = locate_target(frame, band_);
            // One miss among the three frames gives up the pose but leaves the state `going`,
            // which is how callers tell an unseen target from an ended session.
            if (!seen.offset) return std::nullopt;
            sum.x += seen.x, sum.y += seen.y;
            ++measured;
        }
        // The loop ends only at three frames, so the divisor is not zero: x of 318, 320 and 322
        // gives 320.
        return Centroid{sum.x / measured, sum.y / measured};
    }

    bool going() const { return state_ == SessionState::going; }
    SessionState state() const { return state_; }
    const std::string& why() const { return why_; }

private:
    std::nullopt_t interrupt()
    {
        state_ = SessionState::interrupted;
        return std::nullopt;
    }
    std::nullopt_t fail(const std::string& reason)
    {
        state_ = SessionState::failed;
        why_ = reason;
        return std::nullopt;
    }

    FrameSource& source_;
    BoardPort& port_;
    Band band_;
    const CloseOnSignals& signals_;
    SessionState state_ = SessionState::going;
    std::string why_;
};

// Turns one axis 4 degrees to each side of the start while the other stays at its start angle. A
// target unseen below still lets the pose above be tried; an ended session does not.
AxisSweep sweep(Session& s, Axis axis)
{
    const WholePose centre{START_PAN, START_TILT};
    const int d = kCalibrationDegrees;
    AxisSweep a{double(d), std::nullopt, std::nullopt};
    WholePose below = centre, above = centre;
    (axis == Axis::pan ? below.pan : below.tilt) -= d;
    (axis == Axis::pan ? above.pan : above.tilt) += d;
    a.below = s.at(below);
    if (s.going()) a.above = s.at(above);
    return a;
}

}  // namespace

int learn_wiring(FrameSource& source, BoardPort& port, const Band& band, const std::string& path,
                 const CloseOnSignals& signals)
{
    Session s(source, port, band, signals);
    const WholePose centre{START_PAN, START_TILT};
    const std::optional<Centroid> start = s.at(centre);
    CalibrationResult r;
    // An empty `start` also comes from an ended session, so the state is asked first.
    if (s.going() && !start) r.error = "the target is not in view";
    AxisSweep pan{}, tilt{};
    if (r.error.empty() && s.going()) pan = sweep(s, Axis::pan);
    if (r.error.empty() && s.going()) tilt = sweep(s, Axis::tilt);
    if (s.state() == SessionState::interrupted) {
        // A signal: nothing learnt, and the mount back where the follower
        // starts rather than at a test pose.
        port.write(message_bytes(centre));
        std::fprintf(stderr, "orvisto-follow: calibration interrupted; nothing written\n");
        return 0;
    }
    // Back to the centre also when the target was not in view, but not after a failure, when the
    // board may be gone.
    if (s.going()) port.write(message_bytes(centre));
    if (s.state() == SessionState::failed) r.error = s.why();
    // Reached with no error only when both sweeps ran; a side where the target was unseen goes in
    // as none.
    if (r.error.empty()) r = calibrate(pan, tilt);
    if (!r.wiring) {
        std::fprintf(stderr, "orvisto-follow: calibration failed: %s; nothing written\n",
                     r.error.c_str());
        return 1;
    }
    const Wiring& w = *r.wiring;
    std::printf("calibration: swapped %s, pan_sign %d, tilt_sign %d, degrees_per_pixel %.4f\n",
                w.swapped ? "yes" : "no", w.pan_sign, w.tilt_sign, w.degrees_per_pixel);
    std::string error;
    if (!write_calibration(path, w, error)) {
        std::fprintf(stderr, "orvisto-follow: cannot write the calibration %s: %s\n", path.c_str(),
                     error.c_str());
        return 1;
    }
    std::printf("written to %s\n", path.c_str());
    return 0;
}
