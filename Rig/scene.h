// The picture the simulated camera looks at.
#pragma once

#include <opencv2/core.hpp>

// Default scene size: a few frames wide and high, so the view can travel.
const cv::Size kSceneSize(2560, 1920);

// A textured BGR background: grid lines with coordinate labels and blobs.
// Deterministic, and never inside the tracker's yellow band, even after the
// tracker's smoothing: every colour is a grey or has a hue of 90 to 179
// (cyan through blue and magenta to crimson). A mixture of such colours can
// only reach a hue below 31 with at most a third of coloured weight, which
// keeps its saturation below 100.
cv::Mat make_scene(cv::Size size = kSceneSize);
