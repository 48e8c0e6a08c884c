// The face detector live: its frames round the faces in "result", and in
// each recorded face a patch of the colour get_color finds there.
#pragma once

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include "Code/vision/faces.h"

class FacesView {
public:
    // The cascade comes from the working directory (the run folder); when
    // it is missing, init_cascade says so and "result" shows bare frames.
    FacesView();

    // Detects on a copy of `frame` and shows it in "result".
    void show(const cv::Mat& frame);

private:
    std::unique_ptr<cv::CascadeClassifier> cascade_;
    face records_[MAX_FACE] = {};
    cv::Mat result_;
};
