// What orvisto-desk shares with the programs it runs: where the mount's
// camera looks now, how many messages the board took, and when the command
// started. One small file, mapped by the desk (the writer) and by the webcam
// emulation in every process of the command (the readers).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace desk {

// The lowest number the file is handed over on: above those that shells
// and launchers take for their own redirections (`exec 3>&1`).
constexpr int kStateFdFloor = 100;

struct Pose {
    double pan = 0, tilt = 0;  // the camera's bearing, degrees, as the mount points it
    uint64_t messages = 0;     // whole pan-tilt messages the board has taken
};

// One published pose in the recent past, CLOCK_MONOTONIC stamped.
struct PoseSample {
    std::atomic<int64_t> at_ns{0};
    std::atomic<double> pan{0}, tilt{0};
};

// The poses of the last quarter second, one a millisecond: longer than the
// longest exposure a camera smears over.
constexpr int kPoseHistory = 256;

// Written by one thread of the desk, read anywhere: a sequence lock, so a
// reader never sees a pan of one instant with the tilt of another.
struct SharedPose {
    std::atomic<uint64_t> sequence{0};
    std::atomic<double> pan{0}, tilt{0};
    std::atomic<uint64_t> messages{0};
    std::atomic<int64_t> start_ns{0};  // CLOCK_MONOTONIC at the command's start
    std::atomic<uint64_t> published{0};
    PoseSample history[kPoseHistory];  // published % kPoseHistory the next
    // CLOCK_MONOTONIC that the target's and the light's events count from:
    // the command's start, or with --at-signal the desk's SIGUSR1; 0 until
    // then.
    std::atomic<int64_t> events_ns{0};

    // Stamped with the instant it is published.
    void publish(const Pose& pose);
    Pose read() const;
    // Where the camera looked at `at_ns`, between the two poses published
    // about it; the oldest one kept before them, the latest after.
    Pose read_at(int64_t at_ns) const;
};
static_assert(std::atomic<double>::is_always_lock_free, "the pose is shared between processes");

// The desk's side: a new file, mapped. Throws std::runtime_error.
class StateFile {
public:
    StateFile();
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;
    int fd() const { return fd_; }
    // The variables that hand the file over to the command.
    void to_environment() const;
    SharedPose& pose() { return *pose_; }

private:
    int fd_ = -1;
    SharedPose* pose_ = nullptr;
};

// A reader's side: the file the desk passed down, or null outside a desk.
// A descriptor that is not the desk's file is refused, with `refusal` the
// line that says so ("the desk's shared state on fd N is not the desk's
// (...)"); outside a desk it stays empty.
const SharedPose* inherited_pose(std::string& refusal);

// CLOCK_MONOTONIC, in nanoseconds.
int64_t monotonic_ns();

}  // namespace desk
