// The motor board as the simulated mount sees it: the tracker writes to its
// device, and it tells the mount which angles it drives the servos toward.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Board/servos.h"
#include "Board/sim/mcu_settings.h"

// In degrees, to the hundredth that the board's lines may give.
struct ServoAngles {
    double pan = START_PAN;
    double tilt = START_TILT;
};

class MountBoard {
public:
    using CommandListener = std::function<void(ServoAngles)>;

    virtual ~MountBoard() = default;
    // The device the tracker writes its angles to.
    virtual std::string device_path() const = 0;
    // The angles the board commands its servos to now.
    virtual ServoAngles commanded() const = 0;
    // Called, on any thread, each time the board commands new angles; set
    // before the tracker first writes.
    virtual void on_command(CommandListener listener) = 0;
    // The servo pulses it measures, for a board that runs on a simulated
    // microcontroller; none for the others.
    virtual std::optional<ServoPulses> pulses() const { return std::nullopt; }
};

// A board the simulator cannot see into, such as a real device given on
// the command line: it never moves the simulated servos.
class BlindBoard : public MountBoard {
public:
    explicit BlindBoard(std::string path) : path_(std::move(path)) {}
    std::string device_path() const override { return path_; }
    ServoAngles commanded() const override { return {}; }
    void on_command(CommandListener) override {}

private:
    std::string path_;
};
