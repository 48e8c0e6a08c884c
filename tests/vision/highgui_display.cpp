/*
 * Gives the test process one private X display and the helpers that look at HighGUI windows on it.
 * A global test environment starts the server and exports its variables before any test runs, and
 * closes the windows before stopping it. The waiting helpers alternate between pumping HighGUI
 * events and querying the display, since windows only appear and paint while events are processed.
 */
#include "tests/vision/highgui_display.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/highgui.hpp>

namespace vision_test {

namespace {

support::XvfbDisplay* the_display = nullptr;

class HighGuiDisplay : public testing::Environment {
public:
    void SetUp() override
    {
        the_display = new support::XvfbDisplay;
        for (const auto& [name, value] : the_display->options().env)
            setenv(name.c_str(), value.c_str(), 1);
    }
    void TearDown() override
    {
        // Qt's windows go before their server does.
        cv::destroyAllWindows();
        pump(50);
        delete the_display;
        the_display = nullptr;
    }
};

// Registration happens during static initialisation, before main runs the tests; GoogleTest then
// owns the environment and deletes it.
const testing::Environment* const registered =
    testing::AddGlobalTestEnvironment(new HighGuiDisplay);

}  // namespace

const support::XvfbDisplay& display() { return *the_display; }

void pump(int ms)
{
    // Waits go in steps of 10 ms, so 25 is rounded up to 30.
    for (int waited = 0; waited < ms; waited += 10) cv::waitKey(10);
}

unsigned long shown(const std::string& title)
{
    unsigned long window = 0;
    support::eventually([&] {
        pump(20);
        window = display().wait_for_window(title, 0.01);
        return window != 0;
    });
    return window;
}

std::size_t count_windows(const std::string& title)
{
    return display().windows_named(title).size();
}

int count_pixels(const cv::Mat& shot, const cv::Vec3b& bgr)
{
    int n = 0;
    for (int y = 0; y < shot.rows; ++y)
        for (int x = 0; x < shot.cols; ++x) n += shot.at<cv::Vec3b>(y, x) == bgr;
    return n;
}

cv::Mat shot_showing(unsigned long window, const cv::Vec3b& bgr, int min)
{
    cv::Mat shot;
    support::eventually([&] {
        pump(20);
        shot = display().screenshot(window);
        return count_pixels(shot, bgr) >= min;
    });
    return shot;
}

}  // namespace vision_test
