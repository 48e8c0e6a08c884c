// The room's sticky note: a square in the target's own colour, a third of
// the target's area, fixed on the scene. It is in view at the rest pose and
// still in view with the step's target centred, so a tracker that takes the
// middle of every pixel of the colour is pulled between the two.
#pragma once

#include <opencv2/core.hpp>

#include "DevTools/Desk/desk_target.h"

namespace desk {

// 7 degrees left of the rest view's centre and 3 above.
Bearing distractor_bearing();
// Its side in scene pixels.
double distractor_side_px();
// Onto the bare scene, once.
void draw_distractor(cv::Mat& scene);

}  // namespace desk
