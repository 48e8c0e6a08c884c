// The mount's two servo angles, in degrees.
#pragma once

struct Pose {
    double pan = 0, tilt = 0;
};

// What the calibration sends the board: whole degrees, which every version
// of the firmware takes.
struct WholePose {
    int pan = 0, tilt = 0;

    bool operator==(const WholePose& o) const { return pan == o.pan && tilt == o.tilt; }
    bool operator!=(const WholePose& o) const { return !(*this == o); }
};

// What the follower sends the board: hundredths of a degree, each on the
// step the board takes (a whole degree, or a twentieth).
struct CentiPose {
    int pan = 0, tilt = 0;

    bool operator==(const CentiPose& o) const { return pan == o.pan && tilt == o.tilt; }
    bool operator!=(const CentiPose& o) const { return !(*this == o); }
};

inline Pose in_degrees(CentiPose p) { return {p.pan / 100.0, p.tilt / 100.0}; }
