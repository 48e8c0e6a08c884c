#include "Rig/target.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// The still target: 200 px from the rest view's centre, down and right.
const cv::Point2d kStillOffset(160, 120);

// A figure of eight about the rest view's centre, x = a sin(phase),
// y = b sin(2 phase), fastest through the middle, where it moves at
// phase speed * sqrt(a^2 + 4 b^2).
struct FigureOfEight {
    double a, b;
    double fastest;      // scene px a second, through the middle
    double start_phase;  // where on the figure the run starts

    cv::Point2d at(double t) const
    {
        const double phase = start_phase + fastest / std::sqrt(a * a + 4 * b * b) * t;
        return {a * std::sin(phase), b * std::sin(2 * phase)};
    }
};

// The controller corrects some 3 % of the offset a step, so at five steps a
// second it lags about 7 px for every px a second of target speed: at 5 px/s
// the target keeps well inside the ring (72 px), also at fewer steps a
// second. Its lobes go 280 px above and below the rest view's centre, past
// its edges (240 px and the disc's radius), so an unmoving view loses the
// target now and then; every point of it stays within the servos' reach.
// It starts some 200 px off centre, inside the rest view.
const FigureOfEight kPath{300, 280, 5.0, 0.35};
// Over three times as fast, and out to 420 px left and right, which needs
// 37 degrees of pan where pan turns 30 to the left: the controller falls
// behind, and at the left end pan stands at its limit.
const FigureOfEight kFast{420, 140, 18.0, 0.45};

}  // namespace

const cv::Scalar Target::kColour(0, 220, 255);

Target::Target(Motion motion, cv::Size scene_size)
    : motion_(motion),
      centre_(cv::Point(scene_size.width / 2, scene_size.height / 2))  // a whole pixel
{
}

cv::Point2d Target::position(double t) const
{
    switch (motion_) {
    case Motion::still:
        return centre_ + kStillOffset;
    case Motion::path:
        return centre_ + kPath.at(t);
    case Motion::fast:
        return centre_ + kFast.at(t);
    }
    return centre_;
}

void Target::draw(cv::Mat& scene, double t) const
{
    // Sub-pixel centre (4 fractional bits), so slow motion stays smooth.
    const cv::Point2d p = position(t) * 16.0;
    cv::circle(scene, cv::Point(cvRound(p.x), cvRound(p.y)), kRadius * 16, kColour, cv::FILLED,
               cv::LINE_AA, 4);
}

bool parse_motion(const std::string& word, Target::Motion& motion)
{
    if (word == "still") {
        motion = Target::Motion::still;
    } else if (word == "path") {
        motion = Target::Motion::path;
    } else if (word == "fast") {
        motion = Target::Motion::fast;
    } else {
        return false;
    }
    return true;
}
