// The cameras' control values for a whole run: every process the launcher
// starts sees the values the others set, as a plugged-in camera keeps its
// settings between opens. They live in a file that the launcher opened and
// its processes inherit.
#pragma once

#include "DevTools/Webcam/controls.h"

namespace webcam {

// The name the launcher gives the file (memfd_create), as /proc shows it.
constexpr char kStateFileName[] = "orvisto-webcam-state";
constexpr char kStateFileLink[] = "/memfd:orvisto-webcam-state";

class SharedState {
public:
    // fd: the inherited file, or -1 to keep the values in this process only.
    SharedState(int fd, int cameras);
    void load(int camera, ControlValues& values) const;
    void store(int camera, const ControlValues& values) const;

private:
    int fd_;
    int cameras_;
};

}  // namespace webcam
