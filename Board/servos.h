/* The camera mount's servos in whole degrees and microseconds: one home for
   the numbers that the board's firmware, its line parser, the tracker and the
   simulators all rely on. Plain C, so the firmware can include it too. */
#ifndef ORVISTO_SERVOS_H
#define ORVISTO_SERVOS_H

/* The servo range: every angle the mount is sent lies in it. */
#define SERVO_MIN_ANGLE 30
#define SERVO_MAX_ANGLE 130

/* The rest pose: what the reset button sends. */
#define REST_PAN 60
#define REST_TILT 100

/* Where the tracker's angles start, before its first correction, and so
   where the board powers on; the simulated camera looks straight at its
   scene's centre from there. */
#define START_PAN 100
#define START_TILT 100

/* Hobby-servo pulses: 0 degrees at 544 us, 180 degrees at 2400 us, linear in
   between, one pulse every 20 ms. */
#define SERVO_PULSE_AT_0_US 544
#define SERVO_PULSE_AT_180_US 2400
#define SERVO_FRAME_US 20000

#endif
