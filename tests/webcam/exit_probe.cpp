// A program that lets go of a camera and ends at once, as many do: it opens
// a node with OpenCV's V4L2 backend, reads a few frames, releases it and
// returns from main, through the C++ runtime's teardown. It prints how many
// threads named as the emulation's capture threads the process has while it
// reads and right after releasing (the worker threads OpenCV starts from a
// capture thread inherit its name, and stay), so that a capture thread that
// outlives its stream shows.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

namespace {

// The threads named as the emulation names its capture threads.
int capture_threads()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int n = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "webcam-capture") ++n;
    }
    closedir(tasks);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s NODE_NUMBER FRAMES [streaming]\n", argv[0]);
        return 2;
    }
    cv::VideoCapture camera(std::atoi(argv[1]), cv::CAP_V4L2);
    if (!camera.isOpened()) {
        std::fprintf(stderr, "cannot open camera %s\n", argv[1]);
        return 1;
    }
    cv::Mat frame;
    for (int n = std::atoi(argv[2]); n > 0; --n)
        if (!camera.read(frame)) return 1;
    const int reading = capture_threads();
    // Or it ends while the camera streams, through exit's handlers alone.
    if (argc == 4) std::exit(0);
    camera.release();
    const int released = capture_threads();
    std::printf("capture threads reading=%d released=%d\n", reading, released);
    return 0;
}
