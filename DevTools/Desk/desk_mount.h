// The desk's mount: a motor board (the firmware on the simulated ATmega328P,
// or the rig's virtual board), two servos that turn toward the angles its
// pulses encode (ideal ones at their speed, or micro servos as they really
// move), the wiring between them and the camera, and the pose published for
// the camera every millisecond.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Board/sim/mcu_board.h"
#include "DevTools/Desk/desk_servo.h"
#include "DevTools/Desk/desk_state.h"

class BoardParser;
class VirtualBoard;

namespace desk {

// How the servos are wired to the mount, as users get it wrong.
struct Wiring {
    bool invert_pan = false, invert_tilt = false;  // mounted the other way round
    bool swap_servos = false;                      // the pan pulse drives the tilt servo

    // The camera's bearing from the two servos' angles: an inverted axis
    // turns the other way about the start pose.
    Pose pose(double pan_servo, double tilt_servo) const;
};

struct MountSettings {
    bool virtual_board = false;
    std::string firmware = firmware_beside_program();
    McuBoardSettings board;  // bootloader wait, udev rule
    ServoSettings servo;
    Wiring wiring;
};

class DeskMount {
public:
    // Throws std::runtime_error when the board cannot be started.
    DeskMount(const MountSettings& settings, SharedPose& shared);
    ~DeskMount();
    DeskMount(const DeskMount&) = delete;
    DeskMount& operator=(const DeskMount&) = delete;

    // The board's serial device.
    std::string port() const;
    // Empty while the board runs.
    std::string failure() const;

private:
    void command_angles(double pan, double tilt);
    void command_pulses(double pan_us, double tilt_us);
    void message_taken();
    void publish_loop();

    MountSettings settings_;
    SharedPose& shared_;
    mutable std::mutex mutex_;
    DeskServo pan_, tilt_;  // driven by the pan and the tilt pulse
    std::atomic<uint64_t> messages_{0};
    std::unique_ptr<BoardParser> received_;  // the firmware's bytes, for the count
    std::unique_ptr<McuBoard> mcu_;
    std::unique_ptr<VirtualBoard> virtual_;
    std::atomic<bool> stop_{false};
    std::thread publisher_;
};

}  // namespace desk
