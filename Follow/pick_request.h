// Where the user picked the target since the last frame (a click in the
// window), if anywhere: looked at by the loop before each frame's choice.
#pragma once

#include <functional>
#include <optional>

#include <opencv2/core/types.hpp>

using PickRequest = std::function<std::optional<cv::Point2d>()>;
