// Teaching a band by pointing at the target.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "Tune/band_edit.h"

// Side of the square a click samples: small enough to sit inside a target
// a few tens of pixels across, big enough to take in its texture.
constexpr int kTeachSide = 9;

// How far a taught band reaches beyond the colours sampled. Light changes
// saturation and value across a target much more than hue.
constexpr int kHueMargin = 5;
constexpr int kSaturationMargin = 50;
constexpr int kValueMargin = 50;

// The band covering, with the margins, the pixels of the smoothed HSV image
// in the kTeachSide square centred on `at` (clipped to the image); none when
// the square misses the image.
//
// A band cannot wrap round the hue circle: samples on both sides of 0 (a red
// target) give a band spanning every hue between them.
std::optional<Band> band_for_square(const cv::Mat& hsv, cv::Point at);
