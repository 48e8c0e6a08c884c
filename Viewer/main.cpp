// main: shows the image file named on the command line until a key is pressed.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <X11/Xlib.h>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>

#include "load_image.h"

namespace {

// HighGUI aborts the process when it finds no display, so the viewer asks
// first; one line names the display it tried.
bool display_opens()
{
    const char* const name = std::getenv("DISPLAY");
    Display* const display = name && *name ? XOpenDisplay(name) : nullptr;
    if (display == nullptr) {
        if (name && *name)
            std::fprintf(stderr, "cannot open display %s\n", name);
        else
            std::fprintf(stderr, "cannot open display: DISPLAY is not set\n");
        return false;
    }
    XCloseDisplay(display);
    return true;
}

// Shows the image in "Hello, OpenCV!" until a key is pressed; false when
// HighGUI cannot show it (it throws on images it has no conversion for).
bool show_until_key(const cv::Mat& image)
{
    // The window's name is its title; AUTOSIZE fits it to the image.
    const char* const window = "Hello, OpenCV!";
    try {
        cv::namedWindow(window, cv::WINDOW_AUTOSIZE);
        cv::imshow(window, image);
        cv::waitKey(0);  // any key will do
        cv::destroyAllWindows();
        return true;
    } catch (const std::exception&) {
        try {
            cv::destroyAllWindows();
        } catch (const std::exception&) {
        }
        return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        // (An empty argument vector names no program at all.)
        std::fprintf(stderr, "usage: %s IMAGE\n", argc > 0 ? argv[0] : "main");
        return 1;
    }
    if (!display_opens()) return 1;

    cv::Mat image = load_image(argv[1]);
    // An image HighGUI cannot show is one the viewer cannot open.
    if (image.empty() || !show_until_key(image)) {
        std::fprintf(stderr, "couldn't open image file: %s\n", argv[1]);
        return 1;
    }
    image.release();
    return 0;
}
