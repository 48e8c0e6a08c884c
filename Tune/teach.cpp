/*
 * Turns a clicked point into a band: finds each channel's lowest and highest value in a small
 * square, then widens them by the margins.
 */
#include "Tune/teach.h"

#include <algorithm>

namespace {

int clamp_to(int value, int max) { return std::clamp(value, 0, max); }

}  // namespace

std::optional<Band> band_for_square(const cv::Mat& hsv, cv::Point at)
{
    // 9 / 2 is 4, so the square spans at - 4 to at + 4; on a corner pixel 5 x 5 remain.
    const int half = kTeachSide / 2;
    const cv::Rect square = cv::Rect(at.x - half, at.y - half, kTeachSide, kTeachSide)
                            & cv::Rect(0, 0, hsv.cols, hsv.rows);
    if (square.empty()) return std::nullopt;

    cv::Vec3b low(255, 255, 255), high(0, 0, 0);
    const cv::Mat samples = hsv(square);
    for (int y = 0; y < samples.rows; ++y) {
        for (int x = 0; x < samples.cols; ++x) {
            const cv::Vec3b& p = samples.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], p[c]);
                high[c] = std::max(high[c], p[c]);
            }
        }
    }
    // The sums are done in int: a lowest hue of 3 gives -2, clamped to 0.
    return Band{
        clamp_to(low[0] - kHueMargin, kHueTop),    clamp_to(high[0] + kHueMargin, kHueTop),
        clamp_to(low[1] - kSaturationMargin, 255), clamp_to(high[1] + kSaturationMargin, 255),
        clamp_to(low[2] - kValueMargin, 255),      clamp_to(high[2] + kValueMargin, 255)};
}
