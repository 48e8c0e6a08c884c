// How a hobby servo moves: told an angle, it turns toward it at a fixed
// speed and stops there. The simulated servos, and the follower's idea of
// where its servos stand and how far they can go, all move by it.
#pragma once

// A common micro servo: 0.12 s per 60 degrees.
constexpr double kDefaultServoSpeed = 60 / 0.12;  // degrees a second

// Where a servo stands `elapsed` seconds after it stood at `from` and was
// told `to`, turning at `speed` degrees a second. No time, or time gone
// back, leaves it at `from`.
double slewed(double from, double to, double speed, double elapsed);
