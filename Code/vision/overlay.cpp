// Tracking overlay: the centre ring and the target cross, drawn in place.
#include <opencv2/imgproc.hpp>

#include "Code/vision/overlay.h"
#include "Code/vision/ring.h"

namespace {
const cv::Scalar kGreen(0, 255, 0, 0);
const cv::Scalar kBlue(255, 0, 0, 0);
const cv::Scalar kRed(0, 0, 255, 0);
constexpr int kThickness = 4;
constexpr int kArm = 20;
}  // namespace

void Affichage_Tracking(cv::Mat& frame, int posX, int posY, int width, int height)
{
    const cv::Point centre(width / 2, height / 2);
    const int rayon = rayon_centre(height);
    cv::circle(frame, centre, rayon, kGreen, kThickness, cv::LINE_8, 0);

    // A centroid in the top-left 5 x 5 corner counts as no target, like the
    // INT_MIN marker itself.
    const bool no_target = posX <= 4 && posY <= 4;
    const cv::Point at = no_target ? centre : cv::Point(posX, posY);
    const cv::Scalar& colour = no_target ? kRed : kBlue;
    cv::line(frame, {at.x - kArm, at.y}, {at.x + kArm, at.y}, colour, kThickness, cv::LINE_8, 0);
    cv::line(frame, {at.x, at.y - kArm}, {at.x, at.y + kArm}, colour, kThickness, cv::LINE_8, 0);
}
