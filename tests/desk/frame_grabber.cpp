// desk_frame_grabber: keeps frames of the mount's camera as a program gets
// them through OpenCV's V4L2 backend, one driver buffer as the tracker
// reads. Each frame goes to FOLDER/NNNN.png, with a line on stdout: its
// capture stamp in seconds from the desk command's start, and the file,
// written out as soon as the file is. It stops after FRAMES frames, or
// sooner and as well at a SIGTERM (the desk ending its run), once the frame
// it is keeping is kept.
//
//   desk_frame_grabber FOLDER FRAMES      (under orvisto-desk)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "DevTools/Desk/desk_state.h"

namespace {

volatile sig_atomic_t ended = 0;

void end_on_sigterm()
{
    struct sigaction on_term {};
    on_term.sa_handler = [](int) { ended = 1; };
    sigemptyset(&on_term.sa_mask);
    sigaction(SIGTERM, &on_term, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: desk_frame_grabber FOLDER FRAMES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int frames = std::atoi(argv[2]);
    std::string refusal;
    const desk::SharedPose* desk = desk::inherited_pose(refusal);
    if (!desk) {
        std::fprintf(stderr, "desk_frame_grabber: not under orvisto-desk %s\n", refusal.c_str());
        return 1;
    }
    cv::VideoCapture camera(2, cv::CAP_V4L2);
    if (!camera.isOpened()) {
        std::fprintf(stderr, "desk_frame_grabber: no /dev/video2\n");
        return 1;
    }
    camera.set(cv::CAP_PROP_BUFFERSIZE, 1);
    end_on_sigterm();
    const double start_ms = desk->start_ns.load() / 1e6;
    cv::Mat frame;
    int kept = 0;
    for (; !ended && kept < frames && camera.read(frame); ++kept) {
        // The V4L2 buffer's timestamp, CLOCK_MONOTONIC, in milliseconds.
        const double stamp_ms = camera.get(cv::CAP_PROP_POS_MSEC);
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.png", kept);
        cv::imwrite(folder + name, frame);
        std::printf("%.4f %s\n", (stamp_ms - start_ms) / 1000, (folder + name).c_str());
        std::fflush(stdout);
    }
    camera.release();
    // The emulated camera's capture thread outlives its stream by one
    // capture: no static destructor may run under it.
    std::fflush(stdout);
    _exit(kept == frames || ended ? 0 : 1);
}
