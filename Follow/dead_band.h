// A dead band with hysteresis, on an error in degrees. At rest it lets
// errors up to `leave` pass; once it let one through, it stays open until the
// error is back within `enter`. A still target then gets no command at all,
// however its centroid flickers, while a moving one is followed closely.
#pragma once

class DeadBand {
public:
    DeadBand(double enter, double leave) : enter_(enter), leave_(leave) {}

    // Whether an error this large is to be corrected now.
    bool corrects(double error);
    bool open() const { return open_; }

private:
    double enter_, leave_;
    bool open_ = false;
};
