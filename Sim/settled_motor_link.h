// The device link to the simulated mount's board, each message waited for
// until the mount took it: on a clock that only the loop's pauses move, the
// pause after a message must not pass while the board still reads it.
#pragma once

#include <string>
#include <utility>

#include "Code/motor/motor_link.h"
#include "Rig/mount.h"

class SettledMotorLink final : public MotorLink {
public:
    // mount: whose board reads `device`, one command a message (the
    // virtual board); it outlives the link.
    SettledMotorLink(std::string device, const Mount& mount)
        : link_(std::move(device)), mount_(mount)
    {
    }
    void send(const double* angle) override;

private:
    DeviceMotorLink link_;
    const Mount& mount_;
};
