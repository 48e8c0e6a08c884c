// Tuning and diagnostic views under HighGUI. These windows repaint and their
// sliders move only while HighGUI processes events (cv::waitKey), which is
// the caller's to run.
#pragma once

#include <opencv2/core.hpp>

// Window "Control" with six sliders that write the six ints; the ints must
// outlive the window.
void config(int* LowH, int* HighH, int* LowS, int* HighS, int* LowV, int* HighV);
// Shows HSV (its bytes as they are), Binaire and frame in "HSV", "Binaire", "Camera".
void affichage_config(const cv::Mat& frame, const cv::Mat& HSV, const cv::Mat& Binaire);
