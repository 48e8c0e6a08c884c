/*
 * Switches a V4L2 camera's automatic exposure and white balance off or on by ioctl, and tells
 * which of them run. Each call that takes a node opens its own Camera and closes it on return, so
 * nothing is held between calls except what the camera itself keeps. Locking goes through freeze,
 * unlocking straight to set_control, and both gather what they set in one LockResult. The first
 * refusal ends the work, and controls set before it stay set and listed.
 */
#include "Common/camera_controls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/videodev2.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// Aperture priority is the automatic mode that webcams offer.
constexpr int kExposureManual = V4L2_EXPOSURE_MANUAL;
constexpr int kExposureAuto = V4L2_EXPOSURE_APERTURE_PRIORITY;

// A signal that interrupts the ioctl makes it start again, so EINTR is not mistaken for a refusal
// by the camera.
int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

class Camera {
public:
    explicit Camera(const std::string& node) : fd_(open(node.c_str(), O_RDWR | O_NONBLOCK)) {}
    ~Camera()
    {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    bool opened() const { return fd_ >= 0; }

    // The control's name, or empty when the camera has no such control.
    std::string name(unsigned id) const
    {
        v4l2_queryctrl q{};
        q.id = id;
        // A control flagged as disabled counts as absent, just like an id the driver rejects.
        if (xioctl(fd_, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED)) return {};
        return control_name(reinterpret_cast<const char*>(q.name));
    }
    bool get(unsigned id, int& value) const
    {
        v4l2_control c{};
        c.id = id;
        if (xioctl(fd_, VIDIOC_G_CTRL, &c) < 0) return false;
        value = c.value;
        return true;
    }
    bool set(unsigned id, int value) const
    {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        return xioctl(fd_, VIDIOC_S_CTRL, &c) == 0;
    }

private:
    int fd_;
};

// Sets id to value where the camera has it; records what it set.
bool set_control(const Camera& camera, unsigned id, int value, LockResult& result)
{
    const std::string name = camera.name(id);
    // An absent control is a success that records nothing, so a camera without white balance can
    // still have its exposure locked.
    if (name.empty()) return true;
    if (!camera.set(id, value)) {
        result.error = "cannot set " + name + ": " + std::strerror(errno);
        return false;
    }
    result.set.push_back({name, value});
    return true;
}

// The automatic control off, then its manual partner at the value the
// automatic loop left it at (read first: some drivers reset it on the switch).
bool freeze(const Camera& camera, unsigned automatic, int manual_mode, unsigned manual,
            LockResult& result)
{
    int settled = 0;
    const bool have_value = !camera.name(manual).empty() && camera.get(manual, settled);
    if (!set_control(camera, automatic, manual_mode, result)) return false;
    // The manual value goes in after the loop is off, since a running loop would move it again.
    // Where none could be read, switching the loop off is enough.
    return !have_value || set_control(camera, manual, settled, result);
}

// Call it straight after the failed open, while errno still holds the reason.
LockResult open_failed(const std::string& node)
{
    LockResult r;
    r.error = "cannot open " + node + ": " + std::strerror(errno);
    return r;
}

}  // namespace

// Each run of other characters becomes one underscore, and none is kept at either end: in
// "Exposure (Absolute)" the space adds one, the bracket after it adds none and the last one is
// trimmed, giving exposure_absolute.
std::string control_name(const char* driver_name)
{
    std::string name;
    for (const char* c = driver_name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

LockResult lock_exposure(const std::string& node, AutomaticControls loops)
{
    const Camera camera(node);
    if (!camera.opened()) return open_failed(node);
    LockResult r;
    r.ok =
        (!loops.exposure
         || freeze(camera, V4L2_CID_EXPOSURE_AUTO, kExposureManual, V4L2_CID_EXPOSURE_ABSOLUTE, r))
        && (!loops.white_balance
            || freeze(camera, V4L2_CID_AUTO_WHITE_BALANCE, 0, V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                      r));
    // Nothing failed, yet nothing was set either: the controls asked for are absent, which a
    // caller wanting a lock must hear about.
    if (r.ok && r.set.empty()) {
        r.ok = false;
        r.error = node + " has neither automatic exposure nor white balance to lock";
    }
    return r;
}

LockResult unlock_exposure(const std::string& node, AutomaticControls loops)
{
    const Camera camera(node);
    if (!camera.opened()) return open_failed(node);
    LockResult r;
    // Here absent controls still give ok, with an empty list.
    r.ok = (!loops.exposure || set_control(camera, V4L2_CID_EXPOSURE_AUTO, kExposureAuto, r))
           && (!loops.white_balance || set_control(camera, V4L2_CID_AUTO_WHITE_BALANCE, 1, r));
    return r;
}

AutomaticControls automatic_controls(const std::string& node)
{
    const Camera camera(node);
    AutomaticControls a;
    int value = 0;
    if (!camera.opened()) return a;
    // Any mode but manual counts as a running loop, shutter priority included.
    a.exposure = !camera.name(V4L2_CID_EXPOSURE_AUTO).empty()
                 && camera.get(V4L2_CID_EXPOSURE_AUTO, value) && value != kExposureManual;
    a.white_balance = !camera.name(V4L2_CID_AUTO_WHITE_BALANCE).empty()
                      && camera.get(V4L2_CID_AUTO_WHITE_BALANCE, value) && value != 0;
    return a;
}

bool exposure_locked(const std::string& node)
{
    const Camera camera(node);
    int mode = 0;
    return camera.opened() && !camera.name(V4L2_CID_EXPOSURE_AUTO).empty()
           && camera.get(V4L2_CID_EXPOSURE_AUTO, mode) && mode == kExposureManual;
}
