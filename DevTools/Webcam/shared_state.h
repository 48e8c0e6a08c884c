// The cameras' control values for a whole run: every process the launcher
// starts sees the values the others set, as a plugged-in camera keeps its
// settings between opens. They live in a file that the launcher opened and
// its processes inherit.
#pragma once

#include <sys/types.h>

#include "DevTools/Webcam/controls.h"

namespace webcam {

// The name the launcher gives the file (memfd_create), as /proc shows it.
constexpr char kStateFileName[] = "orvisto-webcam-state";
constexpr char kStateFileLink[] = "/memfd:orvisto-webcam-state";
// The lowest number the launcher hands the file over on.
constexpr int kStateFdFloor = 100;

class SharedState {
public:
    // fd: the inherited file, or -1 to keep the values in this process only.
    SharedState(int fd, int cameras);
    ~SharedState();
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;
    void load(int camera, ControlValues& values) const;
    void store(int camera, const ControlValues& values) const;
    // Takes a camera's node `kind` (0 video, 1 metadata) for this process,
    // false while another process of the run holds it. A process's hold
    // ends with it, however it ends.
    bool own(int camera, int kind) const;
    void disown(int camera, int kind) const;
    // Whether a process of the run has unplugged the camera; it never comes
    // back. Without the launcher's file, no process but this one knows.
    bool unplugged(int camera) const;
    void unplug(int camera) const;

private:
    int fd_;
    int cameras_;
    // This process's own open file on the state: its locks are its own. A
    // forked child opens its own, so that it can neither share nor drop
    // its parent's holds.
    int own_fd() const;
    mutable int own_fd_ = -1;
    mutable pid_t opened_by_ = -1;
};

}  // namespace webcam
