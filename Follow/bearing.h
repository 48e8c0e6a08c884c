// From a target's offset in a frame to its bearing: the servo angles that
// would put it in the frame's centre. The offset's angle is added to the pose
// at the frame's capture, so that an old frame gives the same bearing as a
// fresh one, and the mount steers toward where the target is, not by how far
// off it looked.
#pragma once

#include "Common/wiring.h"
#include "Follow/pose.h"

// The desk's wiring: raising pan turns the view left, so the target moves
// right; raising tilt turns it down, so the target moves up. A pinhole camera
// of the field of view across `frame_width` pixels.
Wiring default_wiring(int frame_width, double field_of_view = kDefaultFieldOfView);

// The angle, in degrees, of a point `px` pixels off the centre of a pinhole
// camera whose centre pixel spans degrees_per_pixel.
double offset_angle(double px, double degrees_per_pixel);
// The angle of the ray to a point `dx`, `dy` pixels off the centre above
// the plane through the centre's row: what the tilt turns to centre it once
// the pan has centred its column.
double elevation_angle(double dx, double dy, double degrees_per_pixel);

// The bearing of a target `dx`, `dy` pixels right of and below the centre of
// a frame captured at pose `at_capture`.
Pose bearing(Pose at_capture, double dx, double dy, const Wiring& wiring);

// Where a target of bearing `b` shows in a frame captured at pose
// `at_capture`: its offset from the centre in pixels, bearing's inverse.
struct PixelOffset {
    double dx, dy;
};
PixelOffset offset_in_frame(Pose at_capture, Pose b, const Wiring& wiring);
