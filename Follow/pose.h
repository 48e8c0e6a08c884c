// The mount's two servo angles, in degrees.
#pragma once

struct Pose {
    double pan = 0, tilt = 0;
};

// What the board is sent: whole degrees.
struct WholePose {
    int pan = 0, tilt = 0;

    bool operator==(const WholePose& o) const { return pan == o.pan && tilt == o.tilt; }
    bool operator!=(const WholePose& o) const { return !(*this == o); }
};
