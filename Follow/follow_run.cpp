#include "Follow/follow_run.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "Board/servos.h"
#include "Code/vision/band_file.h"
#include "Code/vision/overlay.h"
#include "Common/calibration_file.h"
#include "Common/cameras.h"
#include "Common/close_signals.h"
#include "Common/display_check.h"
#include "Follow/board_path.h"
#include "Follow/board_port.h"
#include "Follow/board_report.h"
#include "Follow/calibrate_run.h"
#include "Follow/follower.h"
#include "Follow/frame_seen.h"
#include "Follow/trace_file.h"

namespace {

constexpr char kWindow[] = "orvisto-follow";

void say(const std::string& line) { std::fprintf(stderr, "orvisto-follow: %s\n", line.c_str()); }

// The card's name of a camera node, when it is one.
std::string card_of(const std::string& path)
{
    std::error_code ec;
    const std::string real = std::filesystem::weakly_canonical(path, ec).string();
    for (const VideoNode& n : video_nodes())
        if (n.path == path || n.path == real) return n.card;
    return "";
}

// The camera the options name, or the last node that captures video.
std::optional<Source> chosen_camera(const FollowOptions& o)
{
    if (o.camera) return o.camera;
    const std::vector<std::string> nodes = video_capture_nodes();
    if (nodes.empty()) return std::nullopt;
    Source s;
    s.path = nodes.back();
    return s;
}

std::string camera_line(const Source& s)
{
    std::string path =
        s.kind == Source::Kind::camera && s.path.empty() ? camera_node(s.index) : s.path;
    if (path.empty()) return describe(s);
    const std::string card = s.kind == Source::Kind::camera ? card_of(path) : "";
    return card.empty() ? path : path + " (" + card + ")";
}

// "camera 5" for a number that no node has, else "the camera PATH (CARD)".
std::string unopened_camera(const Source& s)
{
    const bool nameless =
        s.kind == Source::Kind::camera && s.path.empty() && camera_node(s.index).empty();
    return nameless ? describe(s) : "the camera " + camera_line(s);
}

// One line for the window's foot or the terminal.
class Status {
public:
    void frame(double now, double age, bool seen)
    {
        frames_.push_back(now);
        age_ = age;
        seen_ = seen;
        trim(now);
    }
    void message(double now)
    {
        messages_.push_back(now);
        trim(now);
    }
    std::string line() const
    {
        char text[160];
        std::snprintf(text, sizeof text, "%.0f fps, frame age %.0f ms, target %s, %zu messages/s",
                      double(frames_.size()), age_ * 1000, seen_ ? "seen" : "lost",
                      messages_.size());
        return text;
    }

private:
    void trim(double now)
    {
        while (!frames_.empty() && frames_.front() <= now - 1) frames_.pop_front();
        while (!messages_.empty() && messages_.front() <= now - 1) messages_.pop_front();
    }
    std::deque<double> frames_, messages_;
    double age_ = 0;
    bool seen_ = false;
};

// The annotated frame with the status line under it; false once the window
// was closed or a key pressed.
bool show(const cv::Mat& annotated, const std::string& status)
{
    cv::Mat view(annotated.rows + 24, annotated.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    annotated.copyTo(view(cv::Rect(0, 0, annotated.cols, annotated.rows)));
    cv::putText(view, status, {6, annotated.rows + 17}, cv::FONT_HERSHEY_SIMPLEX, 0.5,
                {255, 255, 255}, 1, cv::LINE_AA);
    cv::imshow(kWindow, view);
    if (cv::waitKey(1) >= 0) return false;
    return cv::getWindowProperty(kWindow, cv::WND_PROP_VISIBLE) >= 1;
}

// The wiring: the calibration's, or the desk's default for frames this wide.
struct Calibration {
    bool ok = true;
    std::optional<Wiring> wiring;
};

Calibration read_wiring(const FollowOptions& o, const std::string& path)
{
    const CalibrationLookup found = look_up_calibration(path, !o.calibration.empty());
    if (found.there && !found.wiring) {
        say("bad calibration file " + path + ": " + found.error);
        return {false, std::nullopt};
    }
    return {true, found.wiring};
}

}  // namespace

int run_follow(const FollowOptions& o)
{
    // Each line out as it happens, in order with stderr's when both go to
    // one file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Before anything that can wait (the camera's open, the board's
    // answer): a close request there ends the run as anywhere else.
    const CloseOnSignals signals;
    Band band = kBuiltInBand;
    if (!o.band.empty()) {
        std::string error;
        const std::optional<Band> b = read_band_file(o.band, error);
        if (!b) {
            say("bad band file " + o.band + ": " + error);
            return 1;
        }
        band = *b;
    }
    const std::string calibration_path =
        o.calibration.empty() ? default_calibration_path() : o.calibration;
    Calibration calibration;
    if (!o.calibrate) {
        calibration = read_wiring(o, calibration_path);
        if (!calibration.ok) return 1;
    } else if (calibration_path.empty()) {  // known before a servo turns
        say(std::string(kNoCalibrationPlace) + "; --calibration FILE names one");
        return 1;
    }
    if (o.window && !display_available()) return 1;

    const std::optional<Source> camera = chosen_camera(o);
    if (!camera) {
        say("no camera that captures video");
        return 1;
    }
    // The loop never pauses: each frame as the camera hands it over, at the
    // camera's own rate whatever its latency.
    std::unique_ptr<FrameSource> source = opener(*camera, CameraReads::streaming)();
    // Named now: an unplugged camera's node, and with it its card, is gone.
    const std::string camera_named = camera_line(*camera);
    if (!source) {
        say("cannot open " + unopened_camera(*camera));
        return 1;
    }
    if (signals.requested()) return 0;
    std::printf("camera: %s\n", camera_named.c_str());

    BoardPort port;
    const std::string board = o.board.empty() ? default_board_path() : o.board;
    if (!o.no_board) {
        std::string error;
        if (!port.open(board, error)) {
            say("cannot open the board's port " + board + ": " + error);
            return 1;
        }
        port.stop_waiting_when([&] { return signals.requested(); });
        if (const std::optional<int> end = shake_hands(port, board)) return *end;
    }

    if (o.calibrate) return calibrate_mount(*source, port, band, calibration_path, signals);

    FollowSettings settings;
    settings.servo_speed = o.servo_speed;
    settings.lost = o.lost;
    settings.hold = o.hold;
    std::optional<Follower> follower;
    TraceFile trace;
    if (!o.trace.empty() && !trace.open(o.trace)) return 1;

    const FrameSource::Clock::time_point start = source->now();
    const auto seconds = [&](FrameSource::Clock::time_point t) {
        return std::chrono::duration<double>(t - start).count();
    };
    Status status;
    double last_line = 0;
    // Sized to the frame, without the toolbar that would crowd it.
    if (o.window) cv::namedWindow(kWindow, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::Mat frame;
    while (!signals.requested() && source->read(frame)) {
        const double captured = seconds(source->captured_at());
        const double now = seconds(source->now());
        const FrameSeen seen = locate_target(frame, band);
        if (!follower) {
            settings.wiring = calibration.wiring.value_or(default_wiring(frame.cols));
            follower.emplace(settings, WholePose{START_PAN, START_TILT}, false);
        }
        follower->frame(captured, seen.offset, now);
        status.frame(now, now - captured, seen.offset.has_value());
        std::optional<LineWriter::Message> sent;
        if (!o.no_board) {
            sent = follower->take(now);
            if (sent)
                if (const std::optional<int> end = run_end(port.write(sent->bytes), board))
                    return *end;
            if (!port.present()) return *run_end(PortResult::gone, board);
            if (sent) status.message(now);
        }
        if (!o.trace.empty()) trace.row(captured, seen, follower->pose_at(captured), sent);
        if (o.window) {
            Affichage_Tracking(frame, seen.x, seen.y, frame.cols, frame.rows);
            if (!show(frame, status.line())) break;
        } else if (now - last_line >= 1) {
            last_line = now;
            std::printf("%s\n", status.line().c_str());
            std::fflush(stdout);
        }
    }
    if (o.window) {
        cv::destroyAllWindows();
        cv::waitKey(1);
    }
    if (source->gone()) {
        say("the camera " + camera_named + " is gone");
        return 1;
    }
    return 0;
}
