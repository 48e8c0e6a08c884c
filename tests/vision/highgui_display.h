// HighGUI of the test process on a private Xvfb of its own.
//
// CTest runs every test in a process of its own, so every test has its own
// display. The display is started before any test, ahead of HighGUI's first
// call, which is when Qt picks its display.
#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "tests/support/display.h"

namespace vision_test {

const support::XvfbDisplay& display();

// Runs HighGUI's event processing for about `ms` milliseconds, so that
// windows map and paint and sliders report.
void pump(int ms = 100);

// The one mapped window of that title, with HighGUI's events processed
// while waiting for it; 0 when none came.
unsigned long shown(const std::string& title);

// Number of top-level windows with that title.
std::size_t count_windows(const std::string& title);

// Pixels of `shot` equal to `bgr`.
int count_pixels(const cv::Mat& shot, const cv::Vec3b& bgr);

// The window's screenshot once it shows at least `min` pixels of `bgr`
// (the last screenshot when it never does).
cv::Mat shot_showing(unsigned long window, const cv::Vec3b& bgr, int min);

}  // namespace vision_test
