// The motor link: the board's two lines a command, and the loop's way to it.
#pragma once

#include <string>
#include <utility>

// Sends pan then tilt as the board's message (Board/host/board_message.h),
// to kDefaultBoardPath unless a device is given; exits with status 1 when
// the device cannot be opened.
void controle_moteur(const double* angle);
void controle_moteur(const double* angle, const char* device);

class MotorLink {
public:
    virtual ~MotorLink() = default;
    // Sends angle[0] (pan) and angle[1] (tilt) as one message.
    virtual void send(const double* angle) = 0;
};

// The board behind a device path, through controle_moteur: a device that
// cannot be opened ends the process there, with status 1.
class DeviceMotorLink final : public MotorLink {
public:
    explicit DeviceMotorLink(std::string device) : device_(std::move(device)) {}
    void send(const double* angle) override { controle_moteur(angle, device_.c_str()); }

private:
    std::string device_;
};
