// Reading HighGUI's Qt sliders off a screenshot of their window.
#pragma once

#include <opencv2/core.hpp>

namespace support {

// The middle of the handle of slider `index` (from the top) in a
// screenshot of its window; (-1, -1) when there is no such slider. Each
// groove is blue from its left end up to the handle, so a slider at 0 is
// not seen.
cv::Point slider_handle(const cv::Mat& shot, int index);

}  // namespace support
