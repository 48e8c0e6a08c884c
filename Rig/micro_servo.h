// A hobby micro servo as a real one moves, driven by the board's pulses: its
// controller compares the pulse with its potentiometer's reading and leaves
// the motor off inside a dead band; outside it, the shaft follows a
// second-order position loop (finite acceleration, a small overshoot) whose
// speed tops out at the rated speed, slowed by the mount's load; held, it
// wanders a little about its place.
#pragma once

#include <random>

#include "Board/servo_motion.h"
#include "Rig/sim_clock.h"

struct MicroServoFigures {
    double dead_band_us = 5;                    // SG90, MG995: 4 to 5 us, about half a degree
    double no_load_speed = kDefaultServoSpeed;  // degrees a second: 0.12 s per 60 degrees
    double load = kMountLoad;                   // the mount's load: the rated speed times this
    double bandwidth_hz = ServoLoopFigures{}.bandwidth_hz;
    double damping = ServoLoopFigures{}.damping;
    double jitter_deg = 0.1;  // the most a held servo wanders
    unsigned seed = 1;        // of the wander
};

// The pulse the firmware sends for `angle`: the hobby-servo convention's
// width (544 us at 0, 2400 us at 180) to the nearest tick of its timer.
double firmware_pulse_us(double angle);

class MicroServo {
public:
    // Stands still at `angle` at time `now`, told the firmware's pulse for it.
    MicroServo(double angle, const MicroServoFigures& figures, SimClock::time_point now);

    // From `now` on it is driven by pulses `pulse_us` wide. Times never go back.
    void command(double pulse_us, SimClock::time_point now);
    // Where the shaft stands at `now`, to the model's step.
    double angle_at(SimClock::time_point now);

    // The model's step: the loop is integrated on it, whatever the caller's times.
    static constexpr SimClock::duration kStep = std::chrono::milliseconds(1);

private:
    void step();
    double wander();

    MicroServoFigures figures_;
    ServoLoop loop_;
    ServoState shaft_;
    double jitter_ = 0;
    double pulse_us_;
    SimClock::time_point at_;
    std::mt19937 random_;
    std::normal_distribution<double> gauss_;
};
