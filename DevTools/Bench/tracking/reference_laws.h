// Three peers' published tracking laws, for the bench to measure against
// the tracker on the same desk. Each takes the target's offset from the
// picture's centre once a frame and gives the two servo angles to send.
//
// Signs: every law here takes its error so that a positive error moves the
// mount toward the target on the desk's default wiring, where a lower pan
// turns the camera right and a higher tilt turns it down:
//   e_pan  = centre_x - target_x   (target left of centre: pan rises)
//   e_tilt = target_y - centre_y   (target below centre: tilt rises)
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace bench {

struct Angles {
    double pan, tilt;
};

class TrackingLaw {
public:
    virtual ~TrackingLaw() = default;
    // One frame: the target's offset from the centre in pixels (x right,
    // y down), or none; `half_width` is half the picture's width.
    virtual Angles step(std::optional<cv::Point2d> offset, double half_width) = 0;
};

// "pd": P/D on a 0-1000 position scale, pos += (Kp e + Kd (e - e_prev)) / 1024,
// pan Kp 350 Kd 600, tilt Kp 500 Kd 700, 0-1000 onto the servo range;
// without the target it returns to the scale's centre.
// "pixel": angle += 0.035 e_px a frame on both axes; holds when lost.
// "permille": the offset in thousandths of the half-width (+-1000), one
// thousandth of a degree each, so at most 1 degree a frame; holds when lost.
// Each starts where the board powers on. Null for another name.
std::unique_ptr<TrackingLaw> make_law(const std::string& name, Angles start);

}  // namespace bench
