/*
 * Answers the V4L2 requests made on one emulated camera's video and metadata nodes, each with 0 or
 * an errno. Open handles share one format, one set of controls and one buffer queue; a single
 * handle at a time owns that queue, from its first change of format, rate, input or buffers until
 * it frees the buffers or closes. The queue calls back into the camera: draw for the bytes of a
 * capture, and signal_ready when poll's answer may have changed. A handle is registered by opened
 * and must pass through closing while its descriptor still works.
 */
#include "Webcam/camera.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <opencv2/core.hpp>

#include "DevTools/Desk/desk_scene.h"
#include "Webcam/libc.h"

namespace webcam {

namespace {

// Packed one byte per part below the major number: 6.1.0 becomes 0x060100 and 4.15.0 becomes
// 0x040f00.
constexpr uint32_t kernel_version(uint32_t a, uint32_t b, uint32_t c) { return (a << 16) | (b << 8) | c; }

// Cuts the text to size - 1 bytes, so the zero fill always leaves a terminator: "uvcvideo" in a
// 16-byte field is 8 letters and 8 zeros. The size must be at least 1, or size - 1 wraps around.
void copy_text(uint8_t* to, std::size_t size, const std::string& text)
{
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(size - 1, text.size()));
}

bool video_type(uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE; }

// A picture for a camera whose source went away after the launcher checked it.
class GreyScene : public Scene {
public:
    const cv::Mat& at(uint64_t, uint64_t& version) override
    {
        // The picture is the same for every frame, so its version never moves.
        version = 0;
        return grey_;
    }

private:
    cv::Mat grey_ = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(128));
};

}  // namespace

// The queue keeps a reference to this camera as its sensor, and the callback captures this, so the
// camera must stay at its address as long as the queue lives.
Camera::Camera(const Layout& layout, int index, std::mutex& lock, const EventLog& log, const SharedState& state,
               std::string picture)
    : layout_(layout),
      index_(index),
      log_(log),
      state_(state),
      picture_(std::move(picture)),
      controls_(default_controls()),
      queue_(lock, *this, [this] { signal_ready(); })
{
}

void Camera::opened(Handle& handle)
{
    // The address is kept, so the handle must not move or go away before closing.
    handles_.push_back(&handle);
    // Another process of the run may have changed the settings.
    state_.load(index_, controls_);
    // Later signals come only when the queue changes; a handle opened in between gets its tokens
    // here.
    signal(handle);
}

// The handle leaves the list last: stopping the queue can still signal it, which reads or writes
// its descriptor.
void Camera::closing(Handle& handle)
{
    if (owner_ == handle.fd) {
        queue_.stream_off();
        // The count stays zero, which asks the queue to free its buffers.
        v4l2_requestbuffers none{};
        none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        none.memory = V4L2_MEMORY_MMAP;
        queue_.request(none, format_);
        owner_ = -1;
    }
    handles_.erase(std::remove(handles_.begin(), handles_.end(), &handle), handles_.end());
}

// Makes the handle's descriptor hold as many tokens as poll should see. A streaming video node
// wants one per done buffer, so going from 3 done to 1 takes two reads; a metadata node, or a
// video node that is not streaming, wants exactly one.
void Camera::signal(Handle& h) const
{
    const bool video = h.node->kind == NodeKind::video;
    const uint64_t wanted = video && queue_.streaming() ? queue_.done() : 1;
    for (; h.tokens < wanted; ++h.tokens) {
        const uint64_t one = 1;
        // The count moves only after a full transfer, so after a failure it still matches the
        // descriptor and the next signal tries again.
        if (libc_write(h.fd, &one, sizeof one) != sizeof one) break;
    }
    for (; h.tokens > wanted; --h.tokens) {
        uint64_t taken;
        if (libc_read(h.fd, &taken, sizeof taken) != sizeof taken) break;
    }
}

void Camera::signal_ready()
{
    // The done buffers belong to the node, so handles that do not own the queue are updated too.
    for (Handle* h : handles_) signal(*h);
}

// The owner is known by its descriptor, -1 meaning none. With 7 as owner, 7 may ask again and gets
// 0, while 9 gets EBUSY.
int Camera::acquire(const Handle& h)
{
    if (owner_ >= 0 && owner_ != h.fd) return EBUSY;
    owner_ = h.fd;
    return 0;
}

// Called under drawing(), not the emulation's lock. The scene is chosen at the first capture and
// then kept, so the files or desk behind it are not looked up again here.
const std::vector<uint8_t>& Camera::draw(uint64_t frame, const Format& format, const Tone& tone)
{
    if (!payloads_) {
        const CameraInfo& info = layout_.cameras[index_];
        // On orvisto-desk, the mount's camera sees where the desk's servos stand.
        std::unique_ptr<Scene> scene = picture_.empty() ? desk_scene(index_) : nullptr;
        // A given picture rules out both the desk and the simulated scene; if it gives no scene,
        // the grey one stands in, so Payloads never receives null.
        if (!scene) scene = picture_.empty() ? simulated_scene(info.pan, info.tilt) : picture_scene(picture_);
        if (!scene) scene = std::make_unique<GreyScene>();
        payloads_ = std::make_unique<Payloads>(std::move(scene));
    }
    return payloads_->payload(frame, format.fourcc, format.width, format.height, tone);
}

int Camera::query_capabilities(const Handle& h, v4l2_capability& cap) const
{
    const CameraInfo& info = layout_.cameras[index_];
    std::memset(&cap, 0, sizeof cap);
    copy_text(cap.driver, sizeof cap.driver, "uvcvideo");
    copy_text(cap.card, sizeof cap.card, info.card);
    copy_text(cap.bus_info, sizeof cap.bus_info, info.bus_info);
    // The version follows the layout, so that programs see a kernel that agrees with the nodes
    // present.
    cap.version = layout_.metadata_nodes ? kernel_version(6, 1, 0) : kernel_version(4, 15, 0);
    // The first field covers the whole device, the second only the node that was opened.
    cap.capabilities = layout_.capabilities(*h.node);
    cap.device_caps = Layout::device_caps(*h.node);
    return 0;
}

int Camera::ioctl(Handle& h, unsigned long request, void* arg, std::unique_lock<std::mutex>& held)
{
    // Answered before the split by kind, since both kinds of node support it.
    if (request == VIDIOC_QUERYCAP) return query_capabilities(h, *static_cast<v4l2_capability*>(arg));
    return h.node->kind == NodeKind::video ? video_ioctl(h, request, arg, held) : metadata_ioctl(h, request, arg);
}

int Camera::metadata_ioctl(Handle&, unsigned long request, void* arg)
{
    switch (request) {
    case VIDIOC_ENUM_FMT: {
        auto& d = *static_cast<v4l2_fmtdesc*>(arg);
        // There is one format, at index 0; EINVAL at index 1 is how an enumerating program learns
        // the list has ended.
        if (d.type != V4L2_BUF_TYPE_META_CAPTURE || d.index != 0) return EINVAL;
        // Saved because the clearing below would wipe it.
        const uint32_t type = d.type;
        std::memset(&d, 0, sizeof d);
        d.type = type;
        d.pixelformat = V4L2_META_FMT_UVC;
        copy_text(d.description, sizeof d.description, "UVC Payload Header Metadata");
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: {
        // The node carries the payload headers only: no video format here.
        auto& f = *static_cast<v4l2_format*>(arg);
        if (f.type != V4L2_BUF_TYPE_META_CAPTURE) return EINVAL;
        // Only the union is cleared; f.type lies outside it and goes back as it came. Whatever was
        // asked for, setting and trying give the same answer as getting.
        std::memset(&f.fmt, 0, sizeof f.fmt);
        f.fmt.meta.dataformat = V4L2_META_FMT_UVC;
        f.fmt.meta.buffersize = kMetadataBufferSize;
        return 0;
    }
    case VIDIOC_REQBUFS:
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
        // Video buffers are refused; the metadata stream itself is not emulated.
        return EINVAL;
    default:
        // Control requests end here too, as only the video node passes them on to controls.
        return ENOTTY;
    }
}

// Trying reports the nearest format without taking the queue or changing anything, so it works
// while another handle streams.
int Camera::set_format(Handle& h, v4l2_format& f, bool try_only)
{
    if (!video_type(f.type)) return EINVAL;
    const Format chosen = nearest_format(f.fmt.pix);
    if (!try_only) {
        // Ownership gained here is kept even when the allocated buffers then refuse the change.
        if (const int err = acquire(h)) return err;
        // The buffers were sized for the current format.
        if (queue_.allocated()) return EBUSY;
        format_ = chosen;
    }
    describe_format(chosen, f.fmt.pix);
    return 0;
}

int Camera::stream_parameters(Handle& h, v4l2_streamparm& p, bool set)
{
    if (!video_type(p.type)) return EINVAL;
    if (set) {
        if (const int err = acquire(h)) return err;
        if (queue_.streaming()) return EBUSY;
    }
    // One rate: whatever is asked, the nearest is 30 a second.
    const uint32_t type = p.type;
    std::memset(&p, 0, sizeof p);
    p.type = type;
    p.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p.parm.capture.timeperframe.numerator = 1;
    p.parm.capture.timeperframe.denominator = kFps;
    return 0;
}

// Getting, querying and trying return straight from the switch; only the two setting requests
// reach the store and the log. An unknown request keeps ENOTTY.
int Camera::controls(unsigned long request, void* arg, const std::string& node)
{
    ControlSet set(controls_);
    std::vector<std::string> changed;
    int err = ENOTTY;
    switch (request) {
    case VIDIOC_QUERYCTRL: return set.query(*static_cast<v4l2_queryctrl*>(arg));
    case VIDIOC_QUERY_EXT_CTRL: return set.query_ext(*static_cast<v4l2_query_ext_ctrl*>(arg));
    case VIDIOC_QUERYMENU: return set.query_menu(*static_cast<v4l2_querymenu*>(arg));
    case VIDIOC_G_CTRL: return set.get(*static_cast<v4l2_control*>(arg));
    case VIDIOC_G_EXT_CTRLS: return set.get_ext(*static_cast<v4l2_ext_controls*>(arg));
    case VIDIOC_TRY_EXT_CTRLS: return set.set_ext(*static_cast<v4l2_ext_controls*>(arg), true, changed);
    case VIDIOC_S_CTRL: err = set.set(*static_cast<v4l2_control*>(arg), changed); break;
    case VIDIOC_S_EXT_CTRLS: err = set.set_ext(*static_cast<v4l2_ext_controls*>(arg), false, changed); break;
    }
    // Depends on what changed, not on err: changes listed by a request that fails are still stored
    // and logged.
    if (!changed.empty()) state_.store(index_, controls_);
    for (const std::string& c : changed) log_.write("control " + node + " " + c);
    return err;
}

// Format, rate, input and buffer requests that set something take the queue through acquire; the
// requests that use the buffers or the stream must pass privileged first.
int Camera::video_ioctl(Handle& h, unsigned long request, void* arg, std::unique_lock<std::mutex>& held)
{
    const std::string node = node_path(h.node->number);
    switch (request) {
    case VIDIOC_ENUM_FMT: return enum_format(*static_cast<v4l2_fmtdesc*>(arg));
    case VIDIOC_ENUM_FRAMESIZES: return enum_frame_size(*static_cast<v4l2_frmsizeenum*>(arg));
    case VIDIOC_ENUM_FRAMEINTERVALS: return enum_frame_interval(*static_cast<v4l2_frmivalenum*>(arg));
    case VIDIOC_G_FMT: {
        auto& f = *static_cast<v4l2_format*>(arg);
        if (!video_type(f.type)) return EINVAL;
        describe_format(format_, f.fmt.pix);
        return 0;
    }
    case VIDIOC_S_FMT: return set_format(h, *static_cast<v4l2_format*>(arg), false);
    case VIDIOC_TRY_FMT: return set_format(h, *static_cast<v4l2_format*>(arg), true);
    case VIDIOC_G_PARM: return stream_parameters(h, *static_cast<v4l2_streamparm*>(arg), false);
    case VIDIOC_S_PARM: return stream_parameters(h, *static_cast<v4l2_streamparm*>(arg), true);
    case VIDIOC_ENUMINPUT: {
        auto& in = *static_cast<v4l2_input*>(arg);
        if (in.index != 0) return EINVAL;
        std::memset(&in, 0, sizeof in);
        copy_text(in.name, sizeof in.name, "Camera 1");
        in.type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT: *static_cast<int*>(arg) = 0; return 0;
    case VIDIOC_S_INPUT: return *static_cast<int*>(arg) == 0 ? acquire(h) : EINVAL;
    case VIDIOC_REQBUFS: {
        auto& r = *static_cast<v4l2_requestbuffers*>(arg);
        if (const int err = acquire(h)) return err;
        // The queue may write to r, so the count is tested after the call. A failed request leaves
        // the handle as owner.
        const int err = queue_.request(r, format_);
        // Giving the buffers back gives up the queue.
        if (!err && r.count == 0) owner_ = -1;
        return err;
    }
    case VIDIOC_QUERYBUF:
        if (const int err = privileged(h)) return err;
        return queue_.query(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_QBUF:
        if (const int err = privileged(h)) return err;
        return queue_.queue(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_DQBUF: {
        if (const int err = privileged(h)) return err;
        // Read at each call, because a program can switch O_NONBLOCK with fcntl after opening.
        const bool nonblocking = fcntl(h.fd, F_GETFL) & O_NONBLOCK;
        // A blocking wait releases held, so other calls can change the camera's state before this
        // one returns.
        return queue_.dequeue(*static_cast<v4l2_buffer*>(arg), nonblocking, held);
    }
    case VIDIOC_STREAMON: {
        if (const int err = privileged(h)) return err;
        if (!video_type(*static_cast<int*>(arg))) return EINVAL;
        // Noted before the call, so that a repeated STREAMON on a running stream adds no second
        // log line.
        const bool was = queue_.streaming();
        const int err = queue_.stream_on();
        if (!err && !was)
            log_.write("stream " + node + " " + std::to_string(format_.width) + "x" + std::to_string(format_.height)
                       + " " + fourcc_name(format_.fourcc) + " buffers=" + std::to_string(queue_.buffers()));
        return err;
    }
    case VIDIOC_STREAMOFF:
        if (const int err = privileged(h)) return err;
        if (!video_type(*static_cast<int*>(arg))) return EINVAL;
        return queue_.stream_off();
    default:
        return controls(request, arg, node);
    }
}

}  // namespace webcam
