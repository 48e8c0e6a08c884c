#pragma once

#include "Code/app/pacer.h"
#include "Code/motor/motor_link.h"

// The tracking step, run at the end of an iteration while tracking is on:
// nudges angle toward the target, sends it to the board, pauses 200 ms.
void tracking_step(int posX, int posY, int width, int height, double* angle, MotorLink& motor,
                   Pacer& pacer);
