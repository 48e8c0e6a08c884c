// The centre ring: the circle the overlay draws round the middle of the
// picture, whose radius also divides the controller's corrections.
#pragma once

// Radius of the centre circle as a fraction of the frame height.
#define JEU 0.15
// The centre circle's radius in pixels for frames `height` high, truncated:
// the ring the overlay draws and the divisor of the controller's corrections.
inline int rayon_centre(int height) { return static_cast<int>(height * JEU); }
