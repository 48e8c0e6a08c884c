/*
 * Emulates a UVC webcam behind the V4L2 ioctls and poll answers of its video and metadata nodes.
 * Requests enter by ioctl(), which makes the kernel core's refusals first, then go to the node's
 * handler and on to buffers, format, controls or events. The two draw() methods make the bytes of
 * frames and of metadata records, and signal() keeps each open file's descriptor in step with its
 * queue's finished buffers. Settings, ownership and unplugging pass through state_, which other
 * processes of the run share. A file is registered with opened() and must be taken back with
 * closing().
 */
#include "DevTools/Webcam/camera.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <linux/uvcvideo.h>
#include <opencv2/core.hpp>

#include "DevTools/Webcam/libc.h"
#include "DevTools/Webcam/scene_hook.h"

namespace webcam {

namespace {

// The packing of the kernel's KERNEL_VERSION: 6, 1, 0 gives 0x060100.
constexpr uint32_t kernel_version(uint32_t a, uint32_t b, uint32_t c)
{
    return (a << 16) | (b << 8) | c;
}

// Clears the whole field, then copies at most size - 1 bytes, so the text always ends in a zero: a
// 32-byte field keeps 31 characters. A size of 0 would wrap around, so the field must have at
// least one byte.
void copy_text(uint8_t* to, std::size_t size, const std::string& text)
{
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(size - 1, text.size()));
}

bool video_type(uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE; }

// Requests that carry a buffer type are held against this one, so a video type on the metadata
// node is refused, and the other way round.
uint32_t buffer_type(const Node& node)
{
    return node.kind == NodeKind::video ? uint32_t{V4L2_BUF_TYPE_VIDEO_CAPTURE}
                                        : uint32_t{V4L2_BUF_TYPE_META_CAPTURE};
}

// The UVC payload header's bmHeaderInfo bits.
constexpr uint8_t kFrameId = 0x01, kHasPts = 0x04, kHasScr = 0x08, kEndOfHeader = 0x80;
// The header with PTS and SCR: bLength, bmHeaderInfo, PTS (4), SCR (6).
constexpr uint8_t kHeaderLength = 12;
// The camera's clock, as its descriptor's dwClockFrequency gives it.
constexpr uint64_t kDeviceClockHz = 48000000;

// The ioctls each node answers; any other is ENOTTY, as the V4L2 core says
// for an ioctl the driver lacks, before it looks at the argument.
const unsigned long kCommon[] = {
    VIDIOC_QUERYCAP, VIDIOC_G_PRIORITY, VIDIOC_S_PRIORITY, VIDIOC_ENUM_FMT,    VIDIOC_G_FMT,
    VIDIOC_S_FMT,    VIDIOC_TRY_FMT,    VIDIOC_REQBUFS,    VIDIOC_CREATE_BUFS, VIDIOC_QUERYBUF,
    VIDIOC_QBUF,     VIDIOC_DQBUF,      VIDIOC_STREAMON,   VIDIOC_STREAMOFF};
// On a metadata node these get ENOTTY, the same answer as a request in neither list.
const unsigned long kVideoOnly[] = {VIDIOC_ENUM_FRAMESIZES,
                                    VIDIOC_ENUM_FRAMEINTERVALS,
                                    VIDIOC_G_PARM,
                                    VIDIOC_S_PARM,
                                    VIDIOC_ENUMINPUT,
                                    VIDIOC_G_INPUT,
                                    VIDIOC_S_INPUT,
                                    VIDIOC_QUERYCTRL,
                                    VIDIOC_QUERY_EXT_CTRL,
                                    VIDIOC_QUERYMENU,
                                    VIDIOC_G_CTRL,
                                    VIDIOC_S_CTRL,
                                    VIDIOC_G_EXT_CTRLS,
                                    VIDIOC_S_EXT_CTRLS,
                                    VIDIOC_TRY_EXT_CTRLS,
                                    VIDIOC_SUBSCRIBE_EVENT,
                                    VIDIOC_UNSUBSCRIBE_EVENT,
                                    VIDIOC_DQEVENT};
// The ones the core refuses with EBUSY to a file below the highest priority.
const unsigned long kPriorityChecked[] = {
    VIDIOC_S_PRIORITY,  VIDIOC_S_FMT,    VIDIOC_S_PARM,    VIDIOC_S_INPUT, VIDIOC_REQBUFS,
    VIDIOC_CREATE_BUFS, VIDIOC_STREAMON, VIDIOC_STREAMOFF, VIDIOC_S_CTRL,  VIDIOC_S_EXT_CTRLS};

// Takes the array by reference so that its length is deduced; a list can grow without a count to
// keep in step.
template <std::size_t n>
bool among(const unsigned long (&list)[n], unsigned long request)
{
    return std::find(std::begin(list), std::end(list), request) != std::end(list);
}

bool answers(NodeKind kind, unsigned long request)
{
    return among(kCommon, request) || (kind == NodeKind::video && among(kVideoOnly, request));
}

// A picture for a camera whose source went away after the launcher checked it.
class GreyScene : public Scene {
public:
    // The picture never changes, so its version is the same for each frame. The reference is to a
    // member and lives as long as the scene.
    const cv::Mat& at(uint64_t, uint64_t& version) override
    {
        version = 0;
        return grey_;
    }

private:
    cv::Mat grey_ = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(128));
};

// What the camera's controls ask of a capture's exposure and white balance.
CaptureSettings capture_settings(const ControlValues& v)
{
    // Any exposure mode but MANUAL counts as automatic. A manual exposure control of 156 becomes
    // 0.0156 s.
    CaptureSettings settings;
    settings.exposure.automatic = v[kAutoExposure] != V4L2_EXPOSURE_MANUAL;
    settings.exposure.manual_s = v[kExposure] * 100e-6;  // in 100 us, as uvcvideo
    settings.exposure.dynamic_framerate = v[kExposureDynamicFramerate] != 0;
    settings.auto_white_balance = v[kAutoWhiteBalance] != 0;
    return settings;
}

// One count for all cameras of the process, atomic because events_listened() reads it without
// taking a lock.
std::atomic<int> g_listening{0};

// Keeps the count of listening files as a file's subscriptions change.
class Listening {
public:
    // Must be constructed before the subscriptions change, since it notes here whether there were
    // any. The handle has to outlive it.
    explicit Listening(const Handle& h) : h_(h), was_(!h.subscribed.empty()) {}
    ~Listening()
    {
        // Adds the difference between after and before: the first subscription gives 1 - 0 = 1, a
        // second one 1 - 1 = 0, and clearing the last 0 - 1 = -1. Running in the destructor, it
        // also covers the early returns of events().
        g_listening += static_cast<int>(!h_.subscribed.empty()) - static_cast<int>(was_);
    }

private:
    const Handle& h_;
    bool was_;
};

}  // namespace

// Counts open files with at least one subscription, not the subscriptions themselves.
int events_listened() { return g_listening; }

// Both queues get callbacks that hold this object's address, so a Camera must stay where it was
// built for as long as they can call back.
Camera::Camera(const Layout& layout, int index, std::mutex& lock, const EventLog& log,
               const SharedState& state, std::string picture, uint64_t unplug_after)
    : layout_(layout), index_(index), log_(log), state_(state), picture_(std::move(picture)),
      unplug_after_(unplug_after), controls_(default_controls()),
      queue_(lock, *this, [this] { signal_ready(); }), metadata_(lock, [this] { signal_ready(); })
{
    metadata_.queue.set_type(V4L2_BUF_TYPE_META_CAPTURE);
    const CameraEffects effects = CameraEffects::from_environment();
    // Without any effect in the environment sensor_model_ stays null, and the capture methods
    // below test for that. Each camera passes its model a different number, starting at 1 for
    // index 0.
    if (effects.any())
        sensor_model_ = std::make_unique<SensorModel>(effects, static_cast<uint64_t>(index) + 1);
}

void Camera::opened(Handle& handle)
{
    // Only the pointer is kept, so the handle must stay alive and in place until closing() has
    // removed it.
    handles_.push_back(&handle);
    // Another process of the run may have changed the settings.
    state_.load(index_, controls_);
    // A new file has no tokens yet. This gives it the one that stands for a queue that is not
    // streaming, or one for each finished buffer.
    signal(handle);
}

// The counterpart of opened(), to be called while the handle and its descriptor are still usable.
void Camera::closing(Handle& handle)
{
    // Only the owner's close stops the stream and frees the buffers; a second file that merely
    // looked at the controls leaves them alone.
    if (owner_of(*handle.node) == &handle) {
        Queue& queue = queue_of(*handle.node);
        // The stream stops before its buffers go. The request below has a count of 0, which frees
        // them as a program's own REQBUFS with 0 would, and ownership is given up last, when
        // nothing is left to protect.
        queue.stream_off();
        v4l2_requestbuffers none{};
        none.type = buffer_type(*handle.node);
        none.memory = V4L2_MEMORY_MMAP;
        queue.request(none, format_, 0);
        give_up(handle);
    }
    handles_.erase(std::remove(handles_.begin(), handles_.end(), &handle), handles_.end());
    // Declared before the clear, so that it still sees the old subscriptions and can take this
    // file out of the count.
    const Listening ends(handle);
    handle.subscribed.clear();
}

// Looks at the shared state until the camera is found unplugged, so a cable pulled in another
// process takes effect here at the next call. After that the answer stays true.
bool Camera::gone()
{
    if (!gone_ && state_.unplugged(index_)) disconnect();
    return gone_;
}

// With unplug_after_ at 3, the first three calls only count and the fourth finds 4 == 3 + 1 and
// unplugs. The equality makes this happen once. An unplug_after_ of 0 means never, and then
// nothing is counted.
void Camera::delivered()
{
    // The capture after the last one the program may take pulls the cable.
    if (unplug_after_ && ++delivered_ == unplug_after_ + 1) unplug();
}

// Tells the other processes first, logs the camera's video node, then cuts off this process's own
// files.
void Camera::unplug()
{
    state_.unplug(index_);
    for (const Node& n : layout_.nodes)
        if (n.camera == index_ && n.kind == NodeKind::video)
            log_.write("unplug " + node_path(n.number));
    disconnect();
}

// gone_ has to be set before signal_ready(), because signal() reads it to decide that each file
// should be ready.
void Camera::disconnect()
{
    gone_ = true;
    queue_.disconnect();
    metadata_.queue.disconnect();
    signal_ready();
}

// Brings the file's tokens to the number wanted. With one token held and three buffers done, it
// writes twice; when the program has taken all three, it reads three times and the descriptor is
// no longer readable. A queue that does not stream also gets one token, so that a waiting poll
// wakes and poll_events() can answer POLLERR.
void Camera::signal(Handle& h) const
{
    const Queue& queue = h.node->kind == NodeKind::video ? queue_ : metadata_.queue;
    // A gone device's file is always ready: poll says so at once.
    const uint64_t wanted = queue.streaming() && !gone_ ? queue.done() : 1;
    for (; h.tokens < wanted; ++h.tokens) {
        const uint64_t one = 1;
        // Stopping at a failed write leaves the count at what was really written, so the next call
        // tries again from there.
        if (libc_write(h.fd(), &one, sizeof one) != sizeof one) break;
    }
    // Each read is counted as one token, so the descriptor must give up one at a time, as an
    // eventfd in semaphore mode does.
    for (; h.tokens > wanted; --h.tokens) {
        uint64_t taken;
        if (libc_read(h.fd(), &taken, sizeof taken) != sizeof taken) break;
    }
}

void Camera::signal_ready()
{
    for (Handle* h : handles_) signal(*h);
}

// Loads the shared settings into a copy, so a control set by another process counts from this
// capture on while controls_ stays as it was.
void Camera::capturing(double seconds)
{
    if (!sensor_model_) return;
    ControlValues now = controls_;
    state_.load(index_, now);
    sensor_model_->begin_capture(capture_settings(now), seconds);
}

// Works on a copy like capturing(), which also lets the method be const. The last argument says
// whether a sensor model is at work.
Tone Camera::tone(double seconds) const
{
    ControlValues now = controls_;
    state_.load(index_, now);
    return tone_of(now, seconds, sensor_model_ != nullptr);
}

double Camera::frame_period_s() const
{
    return sensor_model_ ? sensor_model_->frame_period_s() : Sensor::frame_period_s();
}

// Turns control changes made by other processes, which cannot call tell() here, into events. Each
// subscribed control's present value is compared with the one this file last saw.
void Camera::catch_up(Handle& h)
{
    if (h.subscribed.empty()) return;
    state_.load(index_, controls_);
    ControlSet set(controls_);
    for (uint32_t id : std::set<uint32_t>(h.subscribed)) {
        const int c = control_index(id);
        // A negative index means that no value is kept under this id, so there is nothing to
        // compare. push_event() updates seen, so one change is reported once.
        if (c < 0 || controls_[c] == h.seen[c]) continue;
        push_event(h, id, V4L2_EVENT_CTRL_CH_VALUE);
        for (uint32_t slave : set.slaves_of(id))
            if (h.subscribed.count(slave)) push_event(h, slave, V4L2_EVENT_CTRL_CH_FLAGS);
    }
}

short Camera::poll_events(Handle& h, short from_eventfd, short requested)
{
    // The core's answer for an unregistered device, whatever was asked;
    // POLLPRI too since Linux 5.11, so that a wait for events alone wakes.
    if (gone())
        return static_cast<short>(POLLERR | POLLHUP | (layout_.metadata_nodes ? POLLPRI : 0));
    // Comes before the look at h.events, so that a change from another process can raise POLLPRI
    // in this very answer.
    catch_up(h);
    const Queue& queue = h.node->kind == NodeKind::video ? queue_ : metadata_.queue;
    short answer = h.events.empty() ? 0 : POLLPRI;
    // videobuf2 answers a wait for buffers only: an error while the queue
    // does not stream, readable while a buffer is done.
    if (!(requested & (POLLIN | POLLRDNORM | POLLOUT | POLLWRNORM))) return answer;
    // The descriptor holds a token in this state too, so its POLLIN must not be passed on as a
    // finished buffer.
    if (!queue.streaming()) return static_cast<short>(answer | POLLERR);
    if (from_eventfd & POLLIN) answer |= POLLIN | POLLRDNORM;
    return answer;
}

// Makes the file the owner of its node's queue. Asking again as owner succeeds without another
// claim. The claim on the shared state comes after the check within the process, and owner is set
// only once both have passed.
int Camera::acquire(const Handle& h)
{
    const Handle*& owner = owner_of(*h.node);
    if (owner == &h) return 0;
    if (owner) return EBUSY;
    // Another process of the run may hold the camera.
    if (!state_.own(index_, static_cast<int>(h.node->kind))) return EBUSY;
    owner = &h;
    return 0;
}

// Does nothing for a file that is not the owner, so callers need not check. Clearing both the
// local and the shared claim lets another file or process acquire the node.
void Camera::give_up(const Handle& h)
{
    const Handle*& owner = owner_of(*h.node);
    if (owner != &h) return;
    owner = nullptr;
    state_.disown(index_, static_cast<int>(h.node->kind));
}

const std::vector<uint8_t>& Camera::draw(uint64_t frame, const Format& format, const Tone& tone)
{
    // The scene is built at the first frame, not at opening, so a program that only asks for
    // capabilities or controls never loads a picture. The choice then holds for the camera's life.
    if (!payloads_) {
        const CameraInfo& info = layout_.cameras[index_];
        // A tool's own scene first (orvisto-desk's mount camera), then the plain ones.
        std::unique_ptr<Scene> scene = picture_.empty() ? hooked_scene(index_) : nullptr;
        if (!scene)
            scene =
                picture_.empty() ? simulated_scene(info.pan, info.tilt) : picture_scene(picture_);
        // Reached when the picture or simulated scene could not be made; frames then come out grey
        // and the stream goes on.
        if (!scene) scene = std::make_unique<GreyScene>();
        payloads_ = std::make_unique<Payloads>(std::move(scene));
    }
    return payloads_->payload(frame, format.fourcc, format.width, format.height, tone,
                              sensor_model_.get());
}

const std::vector<uint8_t>& Camera::Headers::draw(uint64_t frame, const Format&, const Tone&)
{
    // uvcvideo's struct uvc_meta_buf: the host's time and USB frame number,
    // then the frame's first payload header as the camera sent it.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ns =
        static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    // USB frame numbers have 11 bits and advance each millisecond: at 5000 ms the number is 5000 -
    // 2 * 2048 = 904.
    const uint16_t sof = static_cast<uint16_t>((ns / 1000000) & 0x7ff);
    // Whole microseconds times 48 ticks, cut to 32 bits; the stamp wraps about every 89 seconds,
    // as a 32-bit counter at 48 MHz does.
    const uint32_t pts = static_cast<uint32_t>(ns / 1000 * (kDeviceClockHz / 1000000));
    const uint32_t stc =
        pts + static_cast<uint32_t>(kDeviceClockHz / 1000);  // sent a millisecond after capture
    // The header's first two bytes, length and flags, are already fields of uvc_meta_buf, hence
    // the - 2: 12 + 12 - 2 = 22 bytes, which the copies below fill up to offset 20 + 2.
    bytes_.assign(sizeof(uvc_meta_buf) + kHeaderLength - 2, 0);
    uint8_t* at = bytes_.data();
    std::memcpy(at, &ns, sizeof ns);
    std::memcpy(at + 8, &sof, sizeof sof);
    at[10] = kHeaderLength;
    // The frame id bit flips from one frame to the next, here set for odd frames, which is how a
    // UVC host tells where a new frame begins.
    at[11] = static_cast<uint8_t>(kEndOfHeader | kHasScr | kHasPts | (frame & 1 ? kFrameId : 0));
    std::memcpy(at + 12, &pts, sizeof pts);
    std::memcpy(at + 16, &stc, sizeof stc);
    std::memcpy(at + 20, &sof, sizeof sof);
    return bytes_;
}

int Camera::query_capabilities(const Handle& h, v4l2_capability& cap) const
{
    const CameraInfo& info = layout_.cameras[index_];
    std::memset(&cap, 0, sizeof cap);
    copy_text(cap.driver, sizeof cap.driver, "uvcvideo");
    copy_text(cap.card, sizeof cap.card, info.card);
    copy_text(cap.bus_info, sizeof cap.bus_info, info.bus_info);
    // The version goes with the layout: one with metadata nodes reports the newer kernel, one
    // without them the older.
    cap.version = layout_.metadata_nodes ? kernel_version(6, 1, 0) : kernel_version(4, 15, 0);
    // capabilities describes the device as a whole, device_caps only the node that was opened.
    cap.capabilities = layout_.capabilities(*h.node);
    cap.device_caps = Layout::device_caps(*h.node);
    return 0;
}

// Taken over the open files of one kind of node, so a file on the metadata node does not hold back
// one on the video node. With none open it is BACKGROUND.
v4l2_priority Camera::highest_priority(NodeKind kind) const
{
    v4l2_priority highest = V4L2_PRIORITY_BACKGROUND;
    for (const Handle* h : handles_)
        if (h->node->kind == kind && h->priority > highest) highest = h->priority;
    return highest;
}

int Camera::priority(Handle& h, unsigned long request, void* arg)
{
    auto& p = *static_cast<uint32_t*>(arg);
    if (request == VIDIOC_G_PRIORITY) {
        // Reports the highest priority among the node's files, not the caller's own, which may be
        // lower.
        p = highest_priority(h.node->kind);
        return 0;
    }
    // The core takes these three only: neither UNSET nor anything above RECORD.
    if (p != V4L2_PRIORITY_BACKGROUND && p != V4L2_PRIORITY_INTERACTIVE
        && p != V4L2_PRIORITY_RECORD)
        return EINVAL;
    h.priority = static_cast<v4l2_priority>(p);
    return 0;
}

// The order of the checks decides which error a program sees: a null argument to an unknown
// request gives EFAULT if the request writes to the driver, but ENOTTY if it only reads. Past the
// checks, handlers may use arg without testing it for null.
int Camera::ioctl(Handle& h, unsigned long request, void* arg, std::unique_lock<std::mutex>& held)
{
    // The core looks whether the device is still registered before anything else.
    if (gone()) return ENODEV;
    // The core copies a request's argument in before it looks for a handler,
    // and out after the handler ran.
    if ((_IOC_DIR(request) & _IOC_WRITE) && !arg) return EFAULT;
    if (!answers(h.node->kind, request)) return ENOTTY;
    if (_IOC_DIR(request) != _IOC_NONE && !arg) return EFAULT;
    // Equal priorities do not hinder each other: only a file below the highest is refused, such as
    // an INTERACTIVE one while another holds RECORD.
    if (among(kPriorityChecked, request) && h.priority < highest_priority(h.node->kind))
        return EBUSY;
    switch (request) {
    case VIDIOC_QUERYCAP:
        return query_capabilities(h, *static_cast<v4l2_capability*>(arg));
    case VIDIOC_G_PRIORITY:
    case VIDIOC_S_PRIORITY:
        return priority(h, request, arg);
    }
    return h.node->kind == NodeKind::video ? video_ioctl(h, request, arg, held)
                                           : metadata_ioctl(h, request, arg, held);
}

// Serves both nodes with the same steps; only the queue, the buffer size and the expected type
// differ.
int Camera::buffer_ioctl(Handle& h, Queue& queue, unsigned long request, void* arg,
                         std::unique_lock<std::mutex>& held)
{
    const bool video = h.node->kind == NodeKind::video;
    const uint32_t size = video ? frame_buffer_size(format_) : kMetadataBufferSize;
    switch (request) {
    case VIDIOC_REQBUFS: {
        auto& r = *static_cast<v4l2_requestbuffers*>(arg);
        if (const int err = busy(h)) return err;
        if (r.type != buffer_type(*h.node)) return EINVAL;
        // Asking for buffers claims the queue before any are made. A count of 0 frees them and
        // needs no claim.
        if (r.count > 0)
            if (const int err = acquire(h)) return err;
        const int err = queue.request(r, format_, size);
        // Giving the buffers back gives up the queue.
        if (!err && r.count == 0) give_up(h);
        return err;
    }
    case VIDIOC_CREATE_BUFS: {
        auto& c = *static_cast<v4l2_create_buffers*>(arg);
        if (const int err = busy(h)) return err;
        Format format = format_;
        uint32_t wanted = size;
        if (video && video_type(c.format.type)) {
            // The buffers hold frames of the format given, at least as big as the current one's.
            format = nearest_format(c.format.fmt.pix);
            // A size above the current frame's is kept as asked, a smaller one refused, since a
            // frame in the current format would not fit in it.
            if (c.format.fmt.pix.sizeimage < frame_buffer_size(format_)) return EINVAL;
            wanted = c.format.fmt.pix.sizeimage;
        } else if (!video && c.format.type == V4L2_BUF_TYPE_META_CAPTURE) {
            if (c.format.fmt.meta.buffersize < kMetadataBufferSize) return EINVAL;
            wanted = c.format.fmt.meta.buffersize;
        }
        if (c.count > 0)
            if (const int err = acquire(h)) return err;
        // Noted before the call so that a failed first creation can hand back the ownership just
        // taken. If there were buffers already, the file keeps its claim to them.
        const bool had = queue.allocated();
        const int err = queue.create(c, format, wanted);
        if (err && !had && owner_of(*h.node) == &h) give_up(h);
        return err;
    }
    // No busy check here: a file that does not own the queue may still look at its buffers.
    case VIDIOC_QUERYBUF:
        return queue.query(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_QBUF:
        if (const int err = busy(h)) return err;
        return queue.queue(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_DQBUF: {
        if (const int err = busy(h)) return err;
        // Read from the descriptor at each call, so a program that switches O_NONBLOCK with fcntl
        // after opening gets the new behaviour.
        const bool nonblocking = fcntl(h.fd(), F_GETFL) & O_NONBLOCK;
        return queue.dequeue(*static_cast<v4l2_buffer*>(arg), nonblocking, h.fd(), held);
    }
    case VIDIOC_STREAMON: {
        if (const int err = busy(h)) return err;
        if (*static_cast<uint32_t*>(arg) != buffer_type(*h.node)) return EINVAL;
        // Starting a stream that already runs is not logged a second time.
        const bool was = queue.streaming();
        const int err = queue.stream_on();
        if (!err && !was)
            log_.write("stream " + node_path(h.node->number) + " "
                       + (video
                              ? std::to_string(format_.width) + "x" + std::to_string(format_.height)
                                    + " " + fourcc_name(format_.fourcc)
                              : std::string("UVCH"))
                       + " buffers=" + std::to_string(queue.buffers()));
        return err;
    }
    case VIDIOC_STREAMOFF:
        if (const int err = busy(h)) return err;
        if (*static_cast<uint32_t*>(arg) != buffer_type(*h.node)) return EINVAL;
        return queue.stream_off();
    }
    return ENOTTY;
}

int Camera::metadata_ioctl(Handle& h, unsigned long request, void* arg,
                           std::unique_lock<std::mutex>& held)
{
    switch (request) {
    case VIDIOC_ENUM_FMT: {
        auto& d = *static_cast<v4l2_fmtdesc*>(arg);
        if (d.type != V4L2_BUF_TYPE_META_CAPTURE || d.index != 0) return EINVAL;
        // Saved because the memset wipes the caller's structure, and both have to be in the
        // answer.
        const uint32_t type = d.type, index = d.index;
        std::memset(&d, 0, sizeof d);
        d.index = index;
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
        // There is only one format, so setting it changes nothing, yet it is still refused while
        // busy() says so. Getting and trying are always answered.
        if (request == VIDIOC_S_FMT && busy(h)) return EBUSY;
        std::memset(&f.fmt, 0, sizeof f.fmt);
        f.fmt.meta.dataformat = V4L2_META_FMT_UVC;
        f.fmt.meta.buffersize = kMetadataBufferSize;
        return 0;
    }
    default:
        return buffer_ioctl(h, metadata_.queue, request, arg, held);
    }
}

// An unsupported format is not an error: the nearest one is chosen and written back to f. TRY_FMT
// stops at that, without claiming the camera or changing format_.
int Camera::set_format(Handle& h, v4l2_format& f, bool try_only)
{
    if (!video_type(f.type)) return EINVAL;
    const Format chosen = nearest_format(f.fmt.pix);
    if (!try_only) {
        // Setting a format claims the video queue, even before there are buffers. Other files then
        // get EBUSY until this one gives it up, for instance by closing.
        if (const int err = acquire(h)) return err;
        // The buffers were sized for the current format.
        if (queue_.allocated()) return EBUSY;
        format_ = chosen;
    }
    describe_format(chosen, f.fmt.pix);
    return 0;
}

// Setting is refused while streaming even though the rate cannot change. Reading neither claims
// nor refuses anything but a wrong type.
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

// The event carries the control's state at this moment, so controls_ must be up to date before the
// call.
void Camera::push_event(Handle& h, uint32_t id, uint32_t changes)
{
    v4l2_event e{};
    e.type = V4L2_EVENT_CTRL;
    e.id = id;
    ControlSet(controls_).describe_event(id, e.u.ctrl);
    e.u.ctrl.changes = changes;
    // The number is used up even if this event is later replaced by a newer one, so a program can
    // see from a gap that it missed some.
    e.sequence = h.event_sequence++;
    clock_gettime(CLOCK_MONOTONIC, &e.timestamp);
    // Marks the value as known to this file, so that catch_up() does not report it again.
    if (const int c = control_index(id); c >= 0) h.seen[c] = controls_[c];
    // The core keeps one event a control: a newer one replaces it.
    h.events.erase(std::remove_if(h.events.begin(), h.events.end(),
                                  [&](const v4l2_event& o) { return o.id == id; }),
                   h.events.end());
    // A replaced event loses its place: the newer one goes to the back of the queue.
    h.events.push_back(e);
}

// from is the file to leave out; null leaves out none. Only files in this process are reached, and
// those of others find the change through catch_up().
void Camera::tell(const Handle* from, uint32_t id, uint32_t changes)
{
    for (Handle* h : handles_)
        if (h != from && h->node->kind == NodeKind::video && h->subscribed.count(id))
            push_event(*h, id, changes);
}

int Camera::events(Handle& h, unsigned long request, void* arg)
{
    if (request == VIDIOC_DQEVENT) {
        catch_up(h);
        // Does not wait: an empty queue is ENOENT at once, for blocking files too.
        if (h.events.empty()) return ENOENT;
        auto& e = *static_cast<v4l2_event*>(arg);
        e = h.events.front();
        h.events.pop_front();
        // Counted after the removal: with three events queued, the first one taken says 2.
        e.pending = static_cast<uint32_t>(h.events.size());
        return 0;
    }
    auto& sub = *static_cast<v4l2_event_subscription*>(arg);
    // Has to stand before the first change to h.subscribed. The refusals below leave the set
    // unchanged, and the count with it.
    const Listening counted(h);
    if (request == VIDIOC_UNSUBSCRIBE_EVENT) {
        if (sub.type == V4L2_EVENT_ALL)
            h.subscribed.clear();
        else
            h.subscribed.erase(sub.id);
        return 0;
    }
    // uvcvideo sends control events only.
    if (sub.type != V4L2_EVENT_CTRL) return EINVAL;
    ControlSet set(controls_);
    v4l2_event_ctrl state{};
    // Asked here only to learn whether the control exists; an unknown id is refused before it gets
    // into the set.
    if (!set.describe_event(sub.id, state)) return EINVAL;
    h.subscribed.insert(sub.id);
    // The present value becomes the starting point, so catch_up() reports only what changes after
    // the subscription.
    if (const int c = control_index(sub.id); c >= 0) h.seen[c] = controls_[c];
    // Class entries have no value to send.
    if ((sub.flags & V4L2_EVENT_SUB_FL_SEND_INITIAL) && state.type != V4L2_CTRL_TYPE_CTRL_CLASS)
        push_event(h, sub.id, V4L2_EVENT_CTRL_CH_VALUE | V4L2_EVENT_CTRL_CH_FLAGS);
    return 0;
}

// Queries and the trial set return from within the switch. Only the two real sets reach the end,
// where the result is stored, logged and told to the subscribers.
int Camera::controls(Handle& h, unsigned long request, void* arg, const std::string& node)
{
    // The camera's values, whichever process of the run set them last.
    state_.load(index_, controls_);
    ControlSet set(controls_);
    std::vector<std::string> changed;
    int err = ENOTTY;
    switch (request) {
    case VIDIOC_QUERYCTRL:
        return set.query(*static_cast<v4l2_queryctrl*>(arg));
    case VIDIOC_QUERY_EXT_CTRL:
        return set.query_ext(*static_cast<v4l2_query_ext_ctrl*>(arg));
    case VIDIOC_QUERYMENU:
        return set.query_menu(*static_cast<v4l2_querymenu*>(arg));
    case VIDIOC_G_CTRL:
        return set.get(*static_cast<v4l2_control*>(arg));
    case VIDIOC_G_EXT_CTRLS:
        return set.get_ext(*static_cast<v4l2_ext_controls*>(arg));
    case VIDIOC_TRY_EXT_CTRLS:
        return set.set_ext(*static_cast<v4l2_ext_controls*>(arg), true, changed);
    case VIDIOC_S_CTRL:
        err = set.set(*static_cast<v4l2_control*>(arg), changed);
        break;
    case VIDIOC_S_EXT_CTRLS:
        err = set.set_ext(*static_cast<v4l2_ext_controls*>(arg), false, changed);
        break;
    case VIDIOC_SUBSCRIBE_EVENT:
    case VIDIOC_UNSUBSCRIBE_EVENT:
    case VIDIOC_DQEVENT:
        return events(h, request, arg);
    }
    // Runs whatever err says, so controls that were changed before a set failed are still shared
    // and logged. With no change the shared values are not written.
    if (!changed.empty()) state_.store(index_, controls_);
    for (const std::string& c : changed) log_.write("control " + node + " " + c);
    // Without this the maker's own catch_up() would find a new value and report it back to it. The
    // flag events for slaves do go to the maker too, as it did not ask for those.
    for (uint32_t id : set.changed_ids()) {
        // Its own change is no news to the file that made it.
        if (const int c = control_index(id); c >= 0) h.seen[c] = controls_[c];
        tell(&h, id, V4L2_EVENT_CTRL_CH_VALUE);
        // A master's change moves its slave's active flag.
        for (uint32_t slave : set.slaves_of(id)) tell(nullptr, slave, V4L2_EVENT_CTRL_CH_FLAGS);
    }
    return err;
}

int Camera::video_ioctl(Handle& h, unsigned long request, void* arg,
                        std::unique_lock<std::mutex>& held)
{
    const std::string node = node_path(h.node->number);
    switch (request) {
    case VIDIOC_ENUM_FMT:
        return enum_format(*static_cast<v4l2_fmtdesc*>(arg));
    case VIDIOC_ENUM_FRAMESIZES:
        return enum_frame_size(*static_cast<v4l2_frmsizeenum*>(arg));
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return enum_frame_interval(*static_cast<v4l2_frmivalenum*>(arg));
    case VIDIOC_G_FMT: {
        auto& f = *static_cast<v4l2_format*>(arg);
        if (!video_type(f.type)) return EINVAL;
        describe_format(format_, f.fmt.pix);
        return 0;
    }
    case VIDIOC_S_FMT:
        return set_format(h, *static_cast<v4l2_format*>(arg), false);
    case VIDIOC_TRY_FMT:
        return set_format(h, *static_cast<v4l2_format*>(arg), true);
    case VIDIOC_G_PARM:
        return stream_parameters(h, *static_cast<v4l2_streamparm*>(arg), false);
    case VIDIOC_S_PARM:
        return stream_parameters(h, *static_cast<v4l2_streamparm*>(arg), true);
    case VIDIOC_ENUMINPUT: {
        auto& in = *static_cast<v4l2_input*>(arg);
        // There is one input, number 0; the error at 1 ends a program's enumeration.
        if (in.index != 0) return EINVAL;
        std::memset(&in, 0, sizeof in);
        copy_text(in.name, sizeof in.name, "Camera 1");
        in.type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(arg) = 0;
        return 0;
    case VIDIOC_S_INPUT:
        // Selecting the only input changes nothing, but like setting a format it claims the
        // camera, so it fails with EBUSY while another file has it.
        return *static_cast<int*>(arg) == 0 ? acquire(h) : EINVAL;
    case VIDIOC_REQBUFS:
    case VIDIOC_CREATE_BUFS:
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
        return buffer_ioctl(h, queue_, request, arg, held);
    default:
        // What is left of the video node's list are the control and event requests, as ioctl() has
        // already turned away everything else.
        return controls(h, request, arg, node);
    }
}

}  // namespace webcam
