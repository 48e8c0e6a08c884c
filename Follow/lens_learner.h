// The lens's degrees per pixel, learned from the follower's own turns when no
// calibration told it. A still target seen from two poses at rest moves in
// the picture by as many pixels as the turn between them spans: with the
// turn known from the commands sent, that gives the scale. Each such pair
// adds to a running estimate, weighted by how far the target moved in the
// picture, and a scale outside sane lenses' is a target that moved, left
// out.
#pragma once

#include <optional>

#include "Common/wiring.h"
#include "Follow/pose.h"

class LensLearner {
public:
    // The wiring assumed until then, its degrees per pixel those of a lens of
    // `assumed_fov` degrees across the picture.
    LensLearner(const Wiring& assumed, double assumed_fov);

    // A frame captured at `pose`, the servos at rest, the target `dx`
    // pixels right of the centre; whether it changed the scale.
    bool at_rest(Pose pose, double dx);
    // Any other frame: the servos may have turned since the last.
    void turning() { still_ = seen_still_ = false; }
    // Whether the last frame showed the target where the frame before it
    // did, from the same pose at rest: servos still turning would have
    // moved it across the picture.
    bool seen_still() const { return seen_still_; }

    // The wiring with the scale learned so far.
    const Wiring& wiring() const { return wiring_; }
    // Whether a turn long enough taught it the scale.
    bool sure() const { return weight_ >= kSureWeight; }

    static constexpr double kFewestDegrees = 20, kMostDegrees = 120;  // sane lenses' fields

private:
    struct Sight {
        Pose pose;
        double dx;
    };
    double learned_from(const Sight& a, const Sight& b) const;
    double servo_x(Pose p) const { return wiring_.swapped ? p.tilt : p.pan; }

    static constexpr double kSureWeight = 40 * 40;  // one turn of 40 pixels (px^2)
    static constexpr double kStillPx = 1.5;         // a still target's flicker, frame to frame
    static constexpr double kLeastTurn = 2;         // degrees; a shorter one says too little

    Wiring wiring_;
    double low_, high_;  // the sane lenses' degrees per pixel
    double weighted_ = 0, weight_ = 0;
    bool still_ = false;
    bool seen_still_ = false;
    std::optional<Sight> last_;     // the frame before, at rest
    std::optional<Sight> settled_;  // the last pose the target was seen still from
};
