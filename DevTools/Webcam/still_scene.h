// A camera that looks at one picture, always the same.
#pragma once

#include <utility>

#include <opencv2/core.hpp>

#include "DevTools/Webcam/picture.h"

namespace webcam {

class StillScene : public Scene {
public:
    explicit StillScene(cv::Mat picture) : picture_(std::move(picture)) {}
    const cv::Mat& at(uint64_t, uint64_t& version) override
    {
        version = 0;
        return picture_;
    }

private:
    cv::Mat picture_;
};

}  // namespace webcam
