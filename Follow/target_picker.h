// Choosing the target by a pixel of the frame, as a click on the window
// would.
#pragma once

class TargetPicker {
public:
    virtual ~TargetPicker() = default;
    // Whether a target was there (it is followed from now on).
    virtual bool pick(double x, double y) = 0;
};
