#include "Follow/target_choice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A click this far outside a region's box still picks it.
constexpr double kPickSlack = 8;  // pixels

// How long the target's recent shape remembers: a shape like it follows
// quickly, an odd one (a cut, a streak) only slowly, so that a target half
// hidden for a while is still measured against its whole self.
constexpr double kShapeMemory = 0.3;     // seconds
constexpr double kOddShapeMemory = 3.0;  // seconds
constexpr double kLikeShape = 1.4;       // an area within this factor is like it

// A box's elongation is rounded to whole pixels: a disc's may come out a
// pixel longer one way than the other.
constexpr double kElongationSlack = 1.15;

double radius_of(double area) { return std::sqrt(area / kPi); }

double elongation_of(const cv::Rect& box)
{
    return double(std::max(box.width, box.height)) / std::max(1, std::min(box.width, box.height));
}

double distance(cv::Point2d a, cv::Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// How far outside the region's box a point lies (0 inside it).
double outside(const cv::Rect& box, cv::Point2d p)
{
    const double dx = std::max({box.x - p.x, 0.0, p.x - (box.x + box.width)});
    const double dy = std::max({box.y - p.y, 0.0, p.y - (box.y + box.height)});
    return std::hypot(dx, dy);
}

double remembered(double recent, double now, double weight)
{
    return recent + weight * (now - recent);
}

}  // namespace

std::optional<Blob> best_from_centre(const std::vector<Blob>& regions, cv::Size frame)
{
    const cv::Point2d centre(frame.width / 2.0, frame.height / 2.0);
    const double r = std::hypot(frame.width, frame.height) / 4;
    std::optional<Blob> best;
    double best_score = 0;
    for (const Blob& b : regions) {
        const double d = distance(b.centroid, centre) / r;
        const double score = b.area / (1 + d * d);
        if (score > best_score) {
            best_score = score;
            best = b;
        }
    }
    return best;
}

double shape_error(const Blob& region, double recent_area, double recent_elongation)
{
    // A streak is the target smeared along its motion over the exposure: its
    // centroid is the target's centre in mid-exposure, as good a measurement
    // as a sharp one's. Only what its length does not explain counts.
    const double longer = std::max(region.box.width, region.box.height);
    const double shorter = std::min(region.box.width, region.box.height);
    const double smear = std::max(0.0, longer - shorter * recent_elongation);
    const double streaked_area = recent_area + smear * shorter;
    // A part of share s gone moves the centroid by s times the distance
    // between the two parts' centroids, at most a radius: a half disc's
    // centroid is 0.42 r off, under the 0.5 r this gives.
    const double cut = std::max(0.0, 1 - region.area / recent_area) * radius_of(recent_area);
    const double added = std::max(0.0, 1 - streaked_area / region.area) * radius_of(region.area);
    return std::hypot(cut, added);
}

std::optional<Chosen> TargetChoice::picked(const std::vector<Blob>& regions)
{
    const cv::Point2d at = *pick_;
    pick_.reset();
    const Blob* nearest = nullptr;
    for (const Blob& b : regions)
        if (outside(b.box, at) <= kPickSlack
            && (!nearest || distance(b.centroid, at) < distance(nearest->centroid, at)))
            nearest = &b;
    if (!nearest) return std::nullopt;
    return Chosen{*nearest, 0, true};
}

std::optional<Chosen> TargetChoice::followed(const std::vector<Blob>& regions,
                                             const Expected& expected, double sigmas) const
{
    const Blob* nearest = nullptr;
    double nearest_off = 0;
    for (const Blob& b : regions) {
        const double ratio = b.area / held_->area;
        if (ratio < tuning_.smaller || ratio > tuning_.larger) continue;
        const double off = distance(b.centroid, expected.at);
        if (off > sigmas * expected.sigma + b.reach()) continue;
        if (!nearest || off < nearest_off) {
            nearest = &b;
            nearest_off = off;
        }
    }
    if (!nearest) return std::nullopt;
    return Chosen{*nearest, shape_error(*nearest, held_->area, held_->elongation), false};
}

// The one region of the target's size and shape, when it has left its gate:
// the target at a new place. Two alike leave no telling which it is.
std::optional<Chosen> TargetChoice::jumped(const std::vector<Blob>& regions) const
{
    const Blob* alike = nullptr;
    for (const Blob& b : regions) {
        const double ratio = b.area / held_->area;
        if (ratio < tuning_.jump_smaller || ratio > tuning_.jump_larger) continue;
        if (elongation_of(b.box) > held_->elongation * kElongationSlack) continue;
        if (alike) return std::nullopt;
        alike = &b;
    }
    if (!alike) return std::nullopt;
    return Chosen{*alike, 0, true};
}

// The chosen region becomes the target's recent self.
std::optional<Chosen> TargetChoice::taken(const std::optional<Chosen>& chosen, double now)
{
    if (!chosen) return std::nullopt;
    lost_since_.reset();
    const Blob& b = chosen->blob;
    if (chosen->fresh || !held_) {
        held_ = Held{b.centroid, double(b.area), elongation_of(b.box), now};
        return chosen;
    }
    const double ratio = b.area / held_->area;
    const bool like = ratio <= kLikeShape && ratio >= 1 / kLikeShape;
    const double memory = like ? kShapeMemory : kOddShapeMemory;
    const double weight = 1 - std::exp(-std::max(0.0, now - held_->seen_at) / memory);
    held_->at = b.centroid;
    held_->area = remembered(held_->area, b.area, weight);
    held_->elongation = remembered(held_->elongation, elongation_of(b.box), weight);
    held_->seen_at = now;
    return chosen;
}

std::optional<Chosen> TargetChoice::choose(const std::vector<Blob>& regions, cv::Size frame,
                                           const std::optional<Expected>& expected, double now)
{
    if (pick_)
        if (const std::optional<Chosen> p = picked(regions)) return taken(p, now);
    if (!held_) {
        const std::optional<Blob> best = best_from_centre(regions, frame);
        return taken(best ? std::optional<Chosen>(Chosen{*best, 0, true}) : std::nullopt, now);
    }
    // Without a prediction (the law has not measured it yet, or forgot it),
    // near where it was last seen, within its own radius's spread.
    const Expected around = expected.value_or(Expected{held_->at, radius_of(held_->area)});
    // While it is lost the prediction spreads with every frame: its gate is
    // held at its size at the loss, so that the hold does not end in
    // taking whatever came near.
    Expected held = around;
    if (lost_since_) held.sigma = std::min(held.sigma, lost_sigma_);
    if (const std::optional<Chosen> kept = followed(regions, held, tuning_.gate))
        return taken(kept, now);
    if (const std::optional<Chosen> jump = jumped(regions)) return taken(jump, now);
    if (!lost_since_) {
        lost_since_ = now;
        lost_sigma_ = around.sigma;
    }
    if (now - *lost_since_ < hold_) return std::nullopt;
    if (const std::optional<Chosen> found = followed(regions, around, tuning_.found_gate))
        return taken(found, now);
    const std::optional<Blob> best = best_from_centre(regions, frame);
    return taken(best ? std::optional<Chosen>(Chosen{*best, 0, true}) : std::nullopt, now);
}
