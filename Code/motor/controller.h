// The pan-tilt controller.
#pragma once

// 130 above the servo range, 30 below it, 0 inside.
int limite_moteur(int val_pwm);
// pos when pos <= ref, else 0.
int ajust_pos(int pos, int ref);
// Moves angle[0] (pan) and angle[1] (tilt) toward the target's offset.
void maj_angle(int vecX, int vecY, int rayon, double* angle);
