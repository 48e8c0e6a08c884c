// Pan-tilt controller: proportional correction within the servo range.
#include "Code/motor/controller.h"
#include "Board/servos.h"

namespace {
constexpr int MAX_PWM = SERVO_MAX_ANGLE;
constexpr int MIN_PWM = SERVO_MIN_ANGLE;
constexpr double kPanGain = -0.2;
constexpr double kTiltGain = 0.2;
}  // namespace

int limite_moteur(int val_pwm)
{
    if (val_pwm > MAX_PWM) return MAX_PWM;
    if (val_pwm < MIN_PWM) return MIN_PWM;
    return 0;
}

int ajust_pos(int pos, int ref) { return pos <= ref ? pos : 0; }

void maj_angle(int vecX, int vecY, int rayon, double* angle)
{
    // Frames of 6 rows or fewer give a radius of 0: no correction then.
    if (rayon == 0) return;
    const double coeffx = (vecX * kPanGain) / rayon;
    const double coeffy = (vecY * kTiltGain) / rayon;
    angle[0] += coeffx;
    angle[1] += coeffy;
    const int l0 = limite_moteur(static_cast<int>(angle[0]));
    const int l1 = limite_moteur(static_cast<int>(angle[1]));
    if (l0 != 0) angle[0] = l0;
    if (l1 != 0) angle[1] = l1;
}
