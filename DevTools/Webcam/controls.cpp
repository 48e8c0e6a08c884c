#include "DevTools/Webcam/controls.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace webcam {

namespace {

struct Definition {
    uint32_t id;
    const char* name;        // the kernel's
    const char* short_name;  // v4l2-ctl's
    uint32_t type;
    int32_t minimum, maximum, step, default_value;
    int master = -1;            // the auto control that can make this one inactive
    int32_t master_manual = 0;  // its value under which this one is active
};

// In id order, as VIDIOC_QUERYCTRL's V4L2_CTRL_FLAG_NEXT_CTRL walks them.
const Definition kDefinitions[kControls] = {
    {V4L2_CID_BRIGHTNESS, "Brightness", "brightness", V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0},
    {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", "white_balance_automatic",
     V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", "white_balance_temperature",
     V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 1, 4600, kAutoWhiteBalance, 0},
    {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", "auto_exposure", V4L2_CTRL_TYPE_MENU, 0, 3, 1,
     V4L2_EXPOSURE_APERTURE_PRIORITY},
    {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", "exposure_time_absolute",
     V4L2_CTRL_TYPE_INTEGER, 1, 5000, 1, 156, kAutoExposure, V4L2_EXPOSURE_MANUAL},
    // uvcvideo's mapping of the camera terminal's AE priority: on, a long
    // exposure may lower the frame rate.
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Dynamic Framerate", "exposure_dynamic_framerate",
     V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1},
};

// The control classes of the controls, as uvcvideo lists them among them.
struct ClassEntry {
    uint32_t id;
    const char* name;
};
const ClassEntry kClasses[] = {{V4L2_CID_USER_CLASS, "User Controls"},
                               {V4L2_CID_CAMERA_CLASS, "Camera Controls"}};

// An entry of the enumeration: a control (0..kControls-1) or a class (kControls + i).
constexpr int kEntries = kControls + static_cast<int>(sizeof kClasses / sizeof kClasses[0]);
uint32_t id_of(int entry)
{
    return entry < kControls ? kDefinitions[entry].id : kClasses[entry - kControls].id;
}
bool is_class(int entry) { return entry >= kControls; }

// The camera offers two of the four exposure modes, as most webcams do.
const char* exposure_mode(int32_t index)
{
    switch (index) {
    case V4L2_EXPOSURE_MANUAL:
        return "Manual Mode";
    case V4L2_EXPOSURE_APERTURE_PRIORITY:
        return "Aperture Priority Mode";
    default:
        return nullptr;
    }
}

int control_with_id(uint32_t id)
{
    for (int c = 0; c < kControls; ++c)
        if (kDefinitions[c].id == id) return c;
    return -1;
}

int entry_with_id(uint32_t id)
{
    for (int e = 0; e < kEntries; ++e)
        if (id_of(e) == id) return e;
    return -1;
}

// The first entry after `id` in id order, for V4L2_CTRL_FLAG_NEXT_CTRL.
int entry_after(uint32_t id)
{
    int best = -1;
    for (int e = 0; e < kEntries; ++e)
        if (id_of(e) > id && (best < 0 || id_of(e) < id_of(best))) best = e;
    return best;
}

// Which entry a QUERYCTRL asks about, -1 for none. The camera has no
// compound control: asked for the next compound one only, there is none.
int entry_queried(uint32_t id)
{
    const uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    if (id & V4L2_CTRL_FLAG_NEXT_CTRL) return entry_after(id & ~next);
    if (id & V4L2_CTRL_FLAG_NEXT_COMPOUND) return -1;
    return entry_with_id(id);
}

// Whether a control is the master of another, as uvcvideo flags it.
bool is_master(int control)
{
    for (const Definition& d : kDefinitions)
        if (d.master == control) return true;
    return false;
}

void copy_name(char (&to)[32], const char* name)
{
    std::memset(to, 0, sizeof to);
    std::strncpy(to, name, sizeof to - 1);
}

// A class in `which`, or the current values.
bool in_request_class(uint32_t which, uint32_t id)
{
    return which == V4L2_CTRL_WHICH_CUR_VAL || V4L2_CTRL_ID2WHICH(id) == which;
}

// The driver has no requests: their values are never there.
bool which_valid(uint32_t which) { return which != V4L2_CTRL_WHICH_REQUEST_VAL; }

}  // namespace

int control_index(uint32_t id) { return control_with_id(id); }

ControlValues default_controls()
{
    ControlValues values{};
    for (int c = 0; c < kControls; ++c) values[c] = kDefinitions[c].default_value;
    return values;
}

Tone tone_of(const ControlValues& v, double seconds, bool exposure_modelled)
{
    Tone tone;
    double gain;
    if (exposure_modelled) {
        gain = 1;
    } else if (v[kAutoExposure] == V4L2_EXPOSURE_MANUAL) {
        gain = v[kExposure] / static_cast<double>(kDefinitions[kExposure].default_value);
    } else {
        // Two beats, so that the hunting never settles into a plain cycle.
        constexpr double kTwoPi = 6.283185307179586;
        gain =
            1 + 0.03 * std::sin(kTwoPi * seconds / 1.9) + 0.012 * std::sin(kTwoPi * seconds / 0.7);
    }
    tone.gain64 = static_cast<int>(std::lround(std::fmin(gain, 16.0) * 64));
    tone.offset = v[kBrightness];
    if (v[kAutoWhiteBalance] == 0)
        tone.warmth =
            (kDefinitions[kWhiteBalanceTemperature].default_value - v[kWhiteBalanceTemperature])
            / 100;
    return tone;
}

bool ControlSet::active(int control, const v4l2_ext_controls* request) const
{
    const Definition& control_def = kDefinitions[control];
    if (control_def.master < 0) return true;
    int32_t master = values_[control_def.master];
    // A request that also sets the master is judged by the master's new value.
    for (uint32_t i = 0; request && i < request->count; ++i)
        if (request->controls[i].id == kDefinitions[control_def.master].id)
            master = request->controls[i].value;
    return master == control_def.master_manual;
}

int ControlSet::query(v4l2_queryctrl& q) const
{
    const int e = entry_queried(q.id);
    if (e < 0) return EINVAL;
    std::memset(&q, 0, sizeof q);
    q.id = id_of(e);
    if (is_class(e)) {
        // A class heading: no value, neither read nor written.
        q.type = V4L2_CTRL_TYPE_CTRL_CLASS;
        copy_name(reinterpret_cast<char(&)[32]>(q.name), kClasses[e - kControls].name);
        q.flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
        return 0;
    }
    const Definition& control_def = kDefinitions[e];
    q.type = control_def.type;
    copy_name(reinterpret_cast<char(&)[32]>(q.name), control_def.name);
    q.minimum = control_def.minimum;
    q.maximum = control_def.maximum;
    q.step = control_def.step;
    q.default_value = control_def.default_value;
    if (!active(e, nullptr)) q.flags |= V4L2_CTRL_FLAG_INACTIVE;
    // Changing a master changes what its slave may do.
    if (is_master(e)) q.flags |= V4L2_CTRL_FLAG_UPDATE;
    return 0;
}

bool ControlSet::describe_event(uint32_t id, v4l2_event_ctrl& e) const
{
    v4l2_queryctrl q{};
    q.id = id;
    if (entry_with_id(id) < 0 || query(q) != 0) return false;
    std::memset(&e, 0, sizeof e);
    e.type = q.type;
    e.flags = q.flags;
    e.minimum = q.minimum;
    e.maximum = q.maximum;
    e.step = q.step;
    e.default_value = q.default_value;
    const int c = control_with_id(id);
    if (c >= 0) e.value = values_[c];
    return true;
}

std::vector<uint32_t> ControlSet::slaves_of(uint32_t id) const
{
    std::vector<uint32_t> slaves;
    const int master = control_with_id(id);
    for (const Definition& d : kDefinitions)
        if (master >= 0 && d.master == master) slaves.push_back(d.id);
    return slaves;
}

int ControlSet::query_ext(v4l2_query_ext_ctrl& q) const
{
    v4l2_queryctrl plain{};
    plain.id = q.id;
    if (const int err = query(plain)) return err;
    std::memset(&q, 0, sizeof q);
    q.id = plain.id;
    q.type = plain.type;
    std::memcpy(q.name, plain.name, sizeof plain.name);
    q.minimum = plain.minimum;
    q.maximum = plain.maximum;
    q.step = static_cast<uint64_t>(plain.step);
    q.default_value = plain.default_value;
    q.flags = plain.flags;
    q.elem_size = sizeof(int32_t);
    q.elems = 1;
    q.nr_of_dims = 0;
    if (q.type == V4L2_CTRL_TYPE_CTRL_CLASS) q.elem_size = 0, q.elems = 0;
    return 0;
}

int ControlSet::query_menu(v4l2_querymenu& m) const
{
    const int c = control_with_id(m.id);
    if (c < 0 || kDefinitions[c].type != V4L2_CTRL_TYPE_MENU) return EINVAL;
    const char* name = exposure_mode(static_cast<int32_t>(m.index));
    if (!name) return EINVAL;
    const uint32_t id = m.id, index = m.index;
    std::memset(&m, 0, sizeof m);
    m.id = id;
    m.index = index;
    copy_name(reinterpret_cast<char(&)[32]>(m.name), name);
    return 0;
}

// A class heading has no value: reading or writing one is refused.
bool is_class_id(uint32_t id)
{
    const int e = entry_with_id(id);
    return e >= 0 && is_class(e);
}

int ControlSet::get(v4l2_control& c) const
{
    if (is_class_id(c.id)) return EACCES;
    const int control = control_with_id(c.id);
    if (control < 0) return EINVAL;
    c.value = values_[control];
    return 0;
}

int ControlSet::check(int control, int32_t& value, const v4l2_ext_controls* request,
                      bool setting) const
{
    const Definition& control_def = kDefinitions[control];
    // An automatic mode owns the control it steers: uvcvideo refuses it in
    // VIDIOC_S_EXT_CTRLS (judged by the request's own master value). Its
    // own value again changes nothing and is let through.
    if (setting && !active(control, request) && value != values_[control]) return EACCES;
    switch (control_def.type) {
    case V4L2_CTRL_TYPE_MENU:
        if (value < control_def.minimum || value > control_def.maximum) return ERANGE;
        if (!exposure_mode(value)) return EINVAL;
        return 0;
    case V4L2_CTRL_TYPE_BOOLEAN:
        value = value != 0;
        return 0;
    default:
        // The driver rounds to the step and clamps, rather than refuse.
        if (value < control_def.minimum) value = control_def.minimum;
        if (value > control_def.maximum) value = control_def.maximum;
        value = control_def.minimum
                + (value - control_def.minimum + control_def.step / 2) / control_def.step
                      * control_def.step;
        return 0;
    }
}

int ControlSet::set(v4l2_control& c, std::vector<std::string>& changed)
{
    if (is_class_id(c.id)) return EACCES;
    const int control = control_with_id(c.id);
    if (control < 0) return EINVAL;
    int32_t value = c.value;
    // VIDIOC_S_CTRL is not checked against the master: the value is kept,
    // and steers the picture once the automatic mode is off.
    if (const int err = check(control, value, nullptr, false)) return err;
    values_[control] = c.value = value;
    changed_ids_.push_back(c.id);
    changed.push_back(std::string(kDefinitions[control].short_name) + "=" + std::to_string(value));
    return 0;
}

int ControlSet::get_ext(v4l2_ext_controls& request) const
{
    if (!which_valid(request.which)) return EINVAL;
    const bool defaults = request.which == V4L2_CTRL_WHICH_DEF_VAL;
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_ext_control& one = request.controls[i];
        const int control = control_with_id(one.id);
        if (is_class_id(one.id)) {
            request.error_idx = request.count;
            return EACCES;
        }
        if (control < 0 || (!defaults && !in_request_class(request.which, one.id))) {
            request.error_idx = request.count;
            return EINVAL;
        }
        one.value = defaults ? kDefinitions[control].default_value : values_[control];
    }
    return 0;
}

int ControlSet::set_ext(v4l2_ext_controls& request, bool try_only,
                        std::vector<std::string>& changed)
{
    if (request.which == V4L2_CTRL_WHICH_DEF_VAL || !which_valid(request.which)) return EINVAL;
    // Every control is checked before any is set: a request applies whole or not at all.
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_ext_control& one = request.controls[i];
        const int control = control_with_id(one.id);
        if (is_class_id(one.id)) {
            request.error_idx = try_only ? i : request.count;
            return EACCES;
        }
        int err = control < 0 || !in_request_class(request.which, one.id) ? EINVAL : 0;
        int32_t value = one.value;
        // A try checks the value only: an automatic mode refuses a set, not a try.
        if (!err) err = check(control, value, try_only ? nullptr : &request, !try_only);
        one.value = value;
        if (err) {
            // The core points a failed set at the count: nothing was set.
            request.error_idx = try_only || err != EINVAL ? i : request.count;
            return err;
        }
    }
    if (try_only) return 0;
    for (uint32_t i = 0; i < request.count; ++i) {
        const int control = control_with_id(request.controls[i].id);
        values_[control] = request.controls[i].value;
        changed_ids_.push_back(request.controls[i].id);
        changed.push_back(std::string(kDefinitions[control].short_name) + "="
                          + std::to_string(values_[control]));
    }
    return 0;
}

}  // namespace webcam
