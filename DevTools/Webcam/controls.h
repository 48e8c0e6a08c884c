// A UVC camera's controls: their names, ranges and menus as today's uvcvideo
// reports them, their values, and what they do to the picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <linux/videodev2.h>

namespace webcam {

enum Control {
    kBrightness,
    kAutoWhiteBalance,
    kWhiteBalanceTemperature,
    kAutoExposure,
    kExposure,
    kExposureDynamicFramerate,
    kControls
};

using ControlValues = std::array<int32_t, kControls>;

// The index of the control with V4L2 id `id`, -1 for none.
int control_index(uint32_t id);

// The camera's default settings, as it powers up.
ControlValues default_controls();

// What the camera's settings and its exposure loop make of the light: a gain
// in 64ths, an offset added to every channel, and a warm (+) or cool (-)
// tint in per cent.
struct Tone {
    int gain64 = 64;
    int offset = 0;
    int warmth = 0;
    bool operator==(const Tone& o) const
    {
        return gain64 == o.gain64 && offset == o.offset && warmth == o.warmth;
    }
};
// The tone at `seconds` into the stream: with auto exposure on, the gain
// hunts about 1 as a camera's exposure loop does; off, exposure_time_absolute
// sets it. With the exposure modelled (the sensor exposes each frame for
// its time), the tone's gain stays 1.
Tone tone_of(const ControlValues& values, double seconds, bool exposure_modelled = false);

// The ioctls on a video node's controls; each answers 0 or an errno.
// `changed` gets each control set, as v4l2-ctl names it ("auto_exposure=1").
class ControlSet {
public:
    explicit ControlSet(ControlValues& values) : values_(values) {}

    int query(v4l2_queryctrl& q) const;
    int query_ext(v4l2_query_ext_ctrl& q) const;
    int query_menu(v4l2_querymenu& m) const;
    int get(v4l2_control& c) const;
    int set(v4l2_control& c, std::vector<std::string>& changed);
    int get_ext(v4l2_ext_controls& c) const;
    // try_only: VIDIOC_TRY_EXT_CTRLS, which checks and changes nothing.
    int set_ext(v4l2_ext_controls& c, bool try_only, std::vector<std::string>& changed);

    // A control event's fields for control `id`; false for no such control.
    bool describe_event(uint32_t id, v4l2_event_ctrl& e) const;
    // The ids set by this object's calls, and the controls a master steers.
    const std::vector<uint32_t>& changed_ids() const { return changed_ids_; }
    std::vector<uint32_t> slaves_of(uint32_t id) const;

private:
    // setting: a set, which an automatic mode may refuse; a try only checks the value.
    int check(int control, int32_t& value, const v4l2_ext_controls* request, bool setting) const;
    bool active(int control, const v4l2_ext_controls* request) const;
    ControlValues& values_;
    std::vector<uint32_t> changed_ids_;
};

}  // namespace webcam
