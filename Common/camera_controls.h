// Locks a V4L2 camera's exposure and white balance where its automatic
// loops have settled, so that the target's colour stays in the band; and
// hands them back to the camera. The settings live in the camera until it
// is unplugged, so a tracker started afterwards sees them.
#pragma once

#include <string>
#include <vector>

struct ControlSetting {
    std::string name;  // as this camera's driver names it
    int value;
};

struct LockResult {
    bool ok = false;
    std::string error;                // why not, when !ok
    std::vector<ControlSetting> set;  // what was set, in order
};

// Which of a camera's automatic loops: those that run, or those to lock or
// hand back.
struct AutomaticControls {
    bool exposure = false;
    bool white_balance = false;
};
constexpr AutomaticControls kBothLoops = {true, true};

// `node`: the camera's video device, such as /dev/video2. `loops`: which to
// turn off or on; the camera's others are left as they are.
LockResult lock_exposure(const std::string& node, AutomaticControls loops = kBothLoops);
LockResult unlock_exposure(const std::string& node, AutomaticControls loops = kBothLoops);

// Which automatic loops run on `node`; none where it cannot be read.
AutomaticControls automatic_controls(const std::string& node);

// Whether auto exposure is off on `node`; false also when it cannot be read.
bool exposure_locked(const std::string& node);

// A driver's control name as tools show it: "White Balance, Automatic" is
// white_balance_automatic (older drivers said "White Balance Temperature,
// Auto", so white_balance_temperature_auto).
std::string control_name(const char* driver_name);
