// Which capture first shows what the servos are sent now. The servos act on
// a message somewhere between two instants (the board's pulse period); the
// camera captures on a steady grid. The first capture after the servos act
// shows the new angles, and the next message replaces them a frame later:
// so a moving target is best aimed at where it will be at that capture.
// When the servos may act either side of a capture, it is one capture or the
// next: the time returned is then their mean, weighted by the chance of each.
#pragma once

// The servos act between `acts_from` and `acts_to`; a capture fell at
// `captured` and they follow every `interval` (s, > 0).
double showing_capture(double acts_from, double acts_to, double captured, double interval);
