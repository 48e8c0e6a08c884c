// desk-reference-law: one of the peers' laws (reference_laws.h) as a small
// tracker of its own, for the bench: it reads camera 1 (/dev/video2) through
// OpenCV's V4L2 backend with one driver buffer, finds the target with the
// tracker's own locator and band, and writes each frame's angles to
// the tracker's port as the board's message, until SIGTERM or SIGINT.
//
//   desk-reference-law pd|pixel|permille
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include <opencv2/videoio.hpp>

#include "Board/host/board_message.h"
#include "Board/host/board_path.h"
#include "Board/host/board_port.h"
#include "Board/servos.h"
#include "Code/vision/locator.h"
#include "DevTools/Bench/tracking/reference_laws.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

// The tracker's colour band.
constexpr int kBand[6] = {20, 30, 100, 255, 100, 255};

}  // namespace

int main(int argc, char** argv)
{
    const std::string name = argc > 1 ? argv[1] : "";
    auto law = bench::make_law(name, {START_PAN, START_TILT});
    if (!law) {
        std::fprintf(stderr, "usage: %s pd|pixel|permille\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    cv::VideoCapture camera(2, cv::CAP_V4L2);
    if (!camera.isOpened()) {
        std::fprintf(stderr, "%s: no camera 1\n", argv[0]);
        return 1;
    }
    camera.set(cv::CAP_PROP_BUFFERSIZE, 1);
    // Opened once for the whole run, as the follower holds it.
    BoardPort port;
    std::string error;
    if (!port.open(kDefaultBoardPath, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], kDefaultBoardPath, error.c_str());
        return 1;
    }
    port.stop_waiting_when([] { return g_stop != 0; });
    cv::Mat frame, hsv, mask;
    while (!g_stop && camera.read(frame)) {
        traitement(frame, hsv, mask, kBand[0], kBand[1], kBand[2], kBand[3], kBand[4], kBand[5]);
        int x = INT_MIN, y = INT_MIN;
        Position_moy(mask, &x, &y);
        std::optional<cv::Point2d> offset;
        if (x != INT_MIN) offset = cv::Point2d(x - frame.cols / 2.0, y - frame.rows / 2.0);
        const bench::Angles a = law->step(offset, frame.cols / 2.0);
        const PortResult sent = port.write(board_message(static_cast<int>(std::lround(a.pan)),
                                                         static_cast<int>(std::lround(a.tilt))));
        if (sent == PortResult::interrupted) break;
        if (sent != PortResult::done) {
            std::fprintf(stderr, "%s: the board at %s %s\n", argv[0], kDefaultBoardPath,
                         sent == PortResult::gone ? "is gone" : "stopped taking bytes");
            return 1;
        }
    }
    camera.release();
    // The emulated camera's capture thread outlives its stream by one
    // capture: no static destructor may run under it.
    std::fflush(stdout);
    _exit(0);
}
