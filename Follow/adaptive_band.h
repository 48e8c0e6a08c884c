// The follower's band, following the target's colour as the light changes
// (a lamp switched off halves the value, a white balance drifts the hue),
// slowly and never far from the band the user chose. The tracker keeps its
// band as it is.
#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "Code/vision/band.h"
#include "Follow/target_colour.h"

// The colour's memory: long against a frame's noise or a moment's blur,
// short against the light's changes, which a few seconds follow.
constexpr double kColourTimeConstant = 2;  // seconds
// How far the hue's bounds move either way: a white balance's drift, but
// not from yellow to orange or green.
constexpr int kHueReach = 5;
// The saturation and value floors go down to this share of the user's:
// one stop less light.
constexpr double kFloorShare = 0.5;
// And never below this: darker, the hue and saturation of a pixel are its
// sensor's noise and the background's shadows would come in.
constexpr int kLowestFloor = 40;
// The floors keep this many spreads below the mean.
constexpr double kFloorSpreads = 3;
// Fewer pixels than this are not the target's colour, nor is a frame whose
// target grew or shrank by this factor at once (a distractor joined, a
// hand over it).
constexpr int kFewestPixels = 20;
constexpr double kSuddenGrowth = 2;

// The limits, as --help says them.
std::string band_adapt_limits();

class AdaptiveBand {
public:
    // `follows`: false keeps `user` whatever the frames show.
    AdaptiveBand(const Band& user, bool follows);

    // One frame, captured at `at` seconds: `hsv` the locator's 8-bit HSV
    // frame, `target` non-zero on the target's pixels, empty when the
    // target was not seen.
    void observe(double at, const cv::Mat& hsv, const cv::Mat& target);

    const Band& band() const { return band_; }

private:
    bool doubtful(int pixels) const;
    void recentre();

    Band user_, band_;
    bool follows_;
    TargetColour colour_;
    double pixels_ = 0;  // the target's size lately, none yet
    double seen_at_ = 0;
};
