// The mount's wiring: what the follower steers by, its calibration file
// holds and the doctor reports.
#pragma once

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
