// The room's background near the target's colour: patches of wood and skin
// hues just outside the tracker's band, around where the desk's targets
// move, so that a band that drifts takes them in.
#pragma once

#include <opencv2/core.hpp>

namespace desk {

// Onto the bare scene, once: hues 10 to 18 above the targets' line, 35 to
// 40 below it, saturation 70 to 255, each on a grey mat, the two kinds kept
// apart so that no mixture of them reaches the band.
void draw_near_hues(cv::Mat& scene);

}  // namespace desk
