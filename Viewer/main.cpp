// main: shows the image file named on the command line until a key is pressed.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>

#include "Common/display_check.h"
#include "Viewer/load_image.h"

namespace {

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
    if (!display_available()) return 1;

    cv::Mat image = load_image(argv[1]);
    // An image HighGUI cannot show is one the viewer cannot open.
    if (image.empty() || !show_until_key(image)) {
        std::fprintf(stderr, "couldn't open image file: %s\n", argv[1]);
        return 1;
    }
    image.release();
    return 0;
}
