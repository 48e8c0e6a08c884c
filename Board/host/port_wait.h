// The clock that waits on the board's port are measured on, and the slices
// they are cut in so that a close request is seen soon.
#pragma once

// The steady clock, in seconds.
double port_now_s();

// A poll's timeout toward `until_s` on that clock: what is left, rounded up,
// but never more than one slice.
int wait_slice_ms(double until_s);
