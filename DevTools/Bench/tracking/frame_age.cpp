// desk-frame-age: how old the mount camera's frames are when a program gets
// them through OpenCV's V4L2 backend, as the tracker reads (one driver
// buffer). Prints one line per frame: its capture stamp in seconds from the
// desk command's start, and its age at hand-over in milliseconds; then the
// median age.
//
//   desk-frame-age [FRAMES]      (under orvisto-desk)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "DevTools/Desk/desk_state.h"

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    std::string refusal;
    const desk::SharedPose* desk = desk::inherited_pose(refusal);
    if (!refusal.empty()) {
        std::fprintf(stderr, "desk-frame-age: %s\n", refusal.c_str());
        return 1;
    }
    if (!desk) {
        std::fprintf(stderr, "desk-frame-age: run me under orvisto-desk\n");
        return 2;
    }
    cv::VideoCapture camera(2, cv::CAP_V4L2);
    if (!camera.isOpened()) {
        std::fprintf(stderr, "desk-frame-age: no /dev/video2\n");
        return 1;
    }
    camera.set(cv::CAP_PROP_BUFFERSIZE, 1);
    const double start_ms = desk->start_ns.load() / 1e6;
    std::vector<double> ages;
    cv::Mat frame;
    for (int i = 0; i < frames && camera.read(frame); ++i) {
        const double now_ms = desk::monotonic_ns() / 1e6;
        // The V4L2 buffer's timestamp, CLOCK_MONOTONIC, in milliseconds.
        const double stamp_ms = camera.get(cv::CAP_PROP_POS_MSEC);
        ages.push_back(now_ms - stamp_ms);
        std::printf("%.4f %.2f\n", (stamp_ms - start_ms) / 1000, now_ms - stamp_ms);
    }
    camera.release();
    if (!ages.empty()) {
        std::nth_element(ages.begin(), ages.begin() + ages.size() / 2, ages.end());
        std::printf("median %.1f\n", ages[ages.size() / 2]);
    }
    // The emulated camera's capture thread outlives its stream by one
    // capture: no static destructor may run under it.
    std::fflush(stdout);
    _exit(ages.empty() ? 1 : 0);
}
