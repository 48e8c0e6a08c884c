// Which of the band's regions is the follower's target, frame by frame.
//
// At the start the target is the region with the best score: its area
// weighted down by its distance d from the frame's centre, area / (1 +
// (d / r)^2) with r a quarter of the frame's diagonal, so that a region in
// a corner counts a fifth of the same one in the middle. A click on a region
// picks it instead. From then on the target is the region where the law
// expects it: within `gate` sigmas of the prediction plus the region's own
// reach, and of an area within `smaller` to `larger` times the target's
// recent one. While it is seen there any other region is ignored, however
// large, so that a look-alike that turns up elsewhere never takes over.
// A target that no region matches has jumped when exactly one region in
// view is of its size and shape (an area within `jump_smaller` to
// `jump_larger` times its recent one, a box no more elongated than its
// recent one's): that region is the target at a new place at once. With
// none such, or more than one, it stays lost for the hold; it is then
// found again as the region nearest the prediction within `found_gate`
// sigmas, else by the start's score.
//
// A region that matches but is shaped unlike the target's recent self (cut
// by an edge or a hand, or grown by a neighbour of its colour) is a poorer
// measurement of the same place: its centroid is given an error, which the
// law weighs. One streaked by its motion is not: its centroid is where the
// target was in mid-exposure.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "Follow/blobs.h"

// Where the law expects the target in a frame.
struct Expected {
    cv::Point2d at;  // pixels
    double sigma;    // one standard deviation, pixels
};

struct Chosen {
    Blob blob;
    double error;  // its centroid's own error, beyond the locator's (pixels, one sigma)
    bool fresh;    // picked, jumped or found by the start's score: a new place, not a motion
};

class TargetChoice {
public:
    struct Tuning {
        double gate = 4;         // sigmas
        double found_gate = 12;  // sigmas, once the hold is over
        double smaller = 0.3, larger = 3;
        double jump_smaller = 0.6, jump_larger = 1.6;
    };

    // `hold`: seconds a lost target stays lost, as the lost policy's.
    explicit TargetChoice(double hold) : TargetChoice(hold, Tuning{}) {}
    TargetChoice(double hold, const Tuning& tuning) : hold_(hold), tuning_(tuning) {}

    // A click at `at` (pixels): the region there becomes the target at the
    // next frame; a click beside every region changes nothing.
    void pick(cv::Point2d at) { pick_ = at; }

    // The target among a frame's regions, handled at `now` (seconds); none
    // while it is lost. Without `expected`, where it was last seen.
    std::optional<Chosen> choose(const std::vector<Blob>& regions, cv::Size frame,
                                 const std::optional<Expected>& expected, double now);

private:
    // The target's recent place and shape.
    struct Held {
        cv::Point2d at;
        double area;
        double elongation;  // its box's longer side over its shorter
        double seen_at;
    };

    std::optional<Chosen> picked(const std::vector<Blob>& regions);
    std::optional<Chosen> followed(const std::vector<Blob>& regions, const Expected& expected,
                                   double sigmas) const;
    std::optional<Chosen> jumped(const std::vector<Blob>& regions) const;
    std::optional<Chosen> taken(const std::optional<Chosen>& chosen, double now);

    double hold_;
    Tuning tuning_;
    std::optional<cv::Point2d> pick_;
    std::optional<Held> held_;
    std::optional<double> lost_since_;
    double lost_sigma_ = 0;  // the prediction's spread when it was lost
};

// The region of the best start score, if any.
std::optional<Blob> best_from_centre(const std::vector<Blob>& regions, cv::Size frame);

// The error of a region's centroid as a measurement of a target whose
// recent area and box elongation are given: a part cut off or added pulls
// the centroid by up to that part's share of the target's radius; the area
// a streak's length adds is no such part.
double shape_error(const Blob& region, double recent_area, double recent_elongation);
