#include "target.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// The still target: 200 px from the rest view's centre, down and right.
const cv::Point2d kStillOffset(160, 120);

// The path: a figure of eight, x = A sin(phase), y = B sin(2 phase). Its
// ends (|x| up to 420) lie beyond the rest view's sides (320 + the disc's
// radius), so the target leaves an unmoving view now and then.
const double kPathA = 420;
const double kPathB = 140;
// Where on the path the run starts: some 220 px off centre, inside the view.
const double kStartPhase = 0.45;
// The path is fastest through the middle, at phase speed * sqrt(A^2 + 4 B^2).
const double kPhaseSpeed = Target::kPathSpeed / std::sqrt(kPathA * kPathA + 4 * kPathB * kPathB);

}  // namespace

const cv::Scalar Target::kColour(0, 220, 255);

Target::Target(Motion motion, cv::Size scene_size)
    : motion_(motion), centre_(scene_size.width / 2, scene_size.height / 2)
{
}

cv::Point2d Target::position(double t) const
{
    if (motion_ == Motion::still) return centre_ + kStillOffset;
    const double phase = kStartPhase + kPhaseSpeed * t;
    return centre_ + cv::Point2d(kPathA * std::sin(phase), kPathB * std::sin(2 * phase));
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
    } else {
        return false;
    }
    return true;
}
