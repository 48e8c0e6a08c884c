// Face detection.
#include "fonction.h"

std::unique_ptr<cv::CascadeClassifier> init_cascade() { return nullptr; }
void detect_and_draw(cv::Mat&, cv::CascadeClassifier*, face**) {}
void get_color(const cv::Mat&, const face*, int* BGR) { BGR[0] = BGR[1] = BGR[2] = 0; }
