#include "DevTools/Desk/desk_distractor.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Board/servos.h"
#include "Rig/target.h"

namespace desk {

namespace {

constexpr double kLeftDeg = 7, kAboveDeg = 3;
constexpr int kShift = 4;  // sub-pixel corners, 4 fractional bits

}  // namespace

Bearing distractor_bearing() { return {START_PAN + kLeftDeg, START_TILT - kAboveDeg}; }

double distractor_side_px()
{
    const double r = ::Target::kRadius;
    return std::sqrt(M_PI * r * r / 3);
}

void draw_distractor(cv::Mat& scene)
{
    const cv::Point2d centre = scene_point(distractor_bearing());
    const double half = distractor_side_px() / 2;
    const auto corner = [&](double dx, double dy) {
        return cv::Point(cvRound((centre.x + dx) * (1 << kShift)),
                         cvRound((centre.y + dy) * (1 << kShift)));
    };
    const cv::Point square[] = {corner(-half, -half), corner(half, -half), corner(half, half),
                                corner(-half, half)};
    cv::fillConvexPoly(scene, square, 4, ::Target::kColour, cv::LINE_AA, kShift);
}

}  // namespace desk
