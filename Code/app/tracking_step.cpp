#include "Code/app/tracking_step.h"

#include <climits>

#include "Code/motor/controller.h"
#include "Code/vision/ring.h"

namespace {
constexpr int kStepPauseMs = 200;

// Offset of a centroid coordinate from the middle; 0 for the no-target
// marker, which must not enter the subtraction (it would overflow).
int offset(int pos, int size)
{
    if (pos == INT_MIN) return 0;
    return ajust_pos(pos - size / 2, size);
}
}  // namespace

void tracking_step(int posX, int posY, int width, int height, double* angle, MotorLink& motor,
                   Pacer& pacer)
{
    const int rayon = rayon_centre(height);
    maj_angle(offset(posX, width), offset(posY, height), rayon, angle);
    motor.send(angle);
    pacer.pause_ms(kStepPauseMs);
}
