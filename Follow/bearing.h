// From a target's offset in a frame to its bearing: the servo angles that
// would put it in the frame's centre. The offset's angle is added to the pose
// at the frame's capture, so that an old frame gives the same bearing as a
// fresh one, and the mount steers toward where the target is, not by how far
// off it looked.
#pragma once

#include "Follow/pose.h"

// How the mount is wired, as seen through its camera.
struct Wiring {
    // false: the pan servo moves the target along the picture's x and tilt
    // along y; true: the other way round.
    bool swapped = false;
    // Which way the target moves in the picture when a servo's angle rises:
    // +1 toward larger x (pan) or y (tilt), -1 the other way; the servo that
    // moves it along x with swapped.
    int pan_sign = +1;
    int tilt_sign = -1;
    // The angle of one pixel at the picture's centre.
    double degrees_per_pixel = 0;

    bool operator==(const Wiring& o) const
    {
        return swapped == o.swapped && pan_sign == o.pan_sign && tilt_sign == o.tilt_sign
               && degrees_per_pixel == o.degrees_per_pixel;
    }
};

// The default field of view, across the frame's width.
constexpr double kDefaultFieldOfView = 60;  // degrees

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
