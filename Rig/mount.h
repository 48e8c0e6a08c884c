// The simulated pan-tilt mount: a motor board, two servos that turn at a
// servo's speed toward what the board commands, and a camera that captures
// through a driver's queue of buffers, looking where the servos stand at the
// moment of each capture. New realism of the rig belongs here.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Common/frame_source.h"
#include "Rig/camera_queue.h"
#include "Rig/mount_board.h"
#include "Rig/scene_view.h"
#include "Rig/servo.h"
#include "Rig/sim_clock.h"

class Mount {
public:
    struct Settings {
        int camera_queue = 4;                       // buffers, as a V4L2 camera usually has
        double servo_speed = Servo::kDefaultSpeed;  // degrees a second
        double camera_latency_ms = 0;               // from a capture to its frame in the queue
    };
    struct Pose {
        double pan, tilt;
        SimClock::time_point at;  // when the servos stood there
    };

    // The servos start where the board commands them; clock outlives the mount.
    Mount(std::unique_ptr<MountBoard> board, SimClock& clock, const Settings& settings);
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // Where the tracker writes its angles.
    std::string device_path() const { return board_->device_path(); }
    MountBoard& board() { return *board_; }

    // The mount's camera looking at `view`; it starts capturing now. One at a
    // time; it must not outlive the mount.
    std::unique_ptr<FrameSource> open_camera(SceneView view);

    // Where the servos stand now.
    Pose actual();
    // How old the frame last handed out by the camera was when handed out
    // (ms); none before the first.
    std::optional<double> last_frame_age_ms() const;
    // How many commands the board has given the servos so far.
    long commands() const;

private:
    class Camera;

    // Runs the servos and the camera's captures up to `now`; mutex_ held.
    void advance_to(SimClock::time_point now);
    void commanded(ServoAngles angles);

    SimClock& clock_;
    Settings settings_;
    mutable std::mutex mutex_;  // the board's listener runs on its own thread
    Servo pan_, tilt_;
    std::optional<CameraQueue> queue_;  // while the camera is open
    std::optional<double> last_age_ms_;
    long commands_ = 0;
    std::unique_ptr<MountBoard> board_;  // last: stopped first
};

// The camera of a mount of its own that nothing steers (it stands at pan
// 100, tilt 100), on the steady clock, giving the newest frame on each read.
std::unique_ptr<FrameSource> unsteered_camera(SceneView view);
