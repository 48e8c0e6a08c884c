// One emulated UVC camera: its video node and, on kernels that have one, its
// metadata node, answering the ioctls as uvcvideo and the V4L2 core do.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DevTools/Webcam/controls.h"
#include "DevTools/Webcam/event_log.h"
#include "DevTools/Webcam/formats.h"
#include "DevTools/Webcam/layout.h"
#include "DevTools/Webcam/picture.h"
#include "DevTools/Webcam/queue.h"
#include "DevTools/Webcam/sensor_model.h"
#include "DevTools/Webcam/shared_state.h"

namespace webcam {

// An open file of a node, shared by the descriptors dup'd from it. Its
// descriptors are one eventfd that holds one count per done buffer, or one
// while nothing streams, so that poll and select wait on it as on the driver.
struct Handle {
    std::vector<int> fds;
    const Node* node = nullptr;
    uint64_t tokens = 0;  // what the eventfd holds
    v4l2_priority priority = V4L2_PRIORITY_DEFAULT;
    std::set<uint32_t> subscribed;  // controls whose changes it is told of
    std::deque<v4l2_event> events;  // told and not yet dequeued
    ControlValues seen{};           // the values it was last told of
    uint32_t event_sequence = 0;
    int fd() const { return fds.front(); }
};

// How many open files of the process listen for control events.
int events_listened();

class Camera : public Sensor {
public:
    // picture: --picture's source, or empty for the simulated scene.
    // unplug_after: the frames it delivers before it is unplugged, 0 for ever.
    Camera(const Layout& layout, int index, std::mutex& lock, const EventLog& log,
           const SharedState& state, std::string picture, uint64_t unplug_after);

    // Whether the camera was unplugged, here or in another process of the
    // run: its nodes are gone from /dev, and its open files answer as the
    // V4L2 core's do for an unregistered device.
    bool gone();

    void opened(Handle& handle);
    void closing(Handle& handle);
    // held: the emulation's lock, which a blocking DQBUF lets go while it waits.
    int ioctl(Handle& handle, unsigned long request, void* arg, std::unique_lock<std::mutex>& held);
    // poll's answer for the handle, from what its eventfd said.
    // Catches up first with control changes made in other processes.
    // requested: what the wait asks for (a wait for POLLPRI alone is no
    // buffer wait, and gets no POLLERR).
    short poll_events(Handle& handle, short from_eventfd, short requested);

    Queue& queue_of(const Node& node)
    {
        return node.kind == NodeKind::video ? queue_ : metadata_.queue;
    }

    // With the values of the moment: any process of the run may set them.
    void capturing(double seconds) override;
    Tone tone(double seconds) const override;
    double frame_period_s() const override;
    std::mutex& drawing() override { return drawing_; }
    const std::vector<uint8_t>& draw(uint64_t frame, const Format& format,
                                     const Tone& tone) override;
    void delivered() override;

private:
    // What the metadata node streams: a UVC payload header per frame.
    class Headers : public Sensor {
    public:
        Tone tone(double) const override { return {}; }
        std::mutex& drawing() override { return drawing_; }
        const std::vector<uint8_t>& draw(uint64_t frame, const Format&, const Tone&) override;

    private:
        std::mutex drawing_;
        std::vector<uint8_t> bytes_;
    };
    struct Metadata {
        Metadata(std::mutex& lock, std::function<void()> changed)
            : queue(lock, headers, std::move(changed))
        {
        }
        Headers headers;
        Queue queue;
    };

    int video_ioctl(Handle& h, unsigned long request, void* arg,
                    std::unique_lock<std::mutex>& held);
    int metadata_ioctl(Handle& h, unsigned long request, void* arg,
                       std::unique_lock<std::mutex>& held);
    int buffer_ioctl(Handle& h, Queue& queue, unsigned long request, void* arg,
                     std::unique_lock<std::mutex>& held);
    int query_capabilities(const Handle& h, v4l2_capability& cap) const;
    int set_format(Handle& h, v4l2_format& f, bool try_only);
    int stream_parameters(Handle& h, v4l2_streamparm& p, bool set);
    int controls(Handle& h, unsigned long request, void* arg, const std::string& node);
    int events(Handle& h, unsigned long request, void* arg);
    int priority(Handle& h, unsigned long request, void* arg);

    // Only one file at a time, in any process of the run, may set the
    // format or use a node's queue.
    int acquire(const Handle& h);
    void give_up(const Handle& h);
    const Handle*& owner_of(const Node& node)
    {
        return node.kind == NodeKind::video ? owner_ : metadata_owner_;
    }
    int busy(const Handle& h)
    {
        const Handle* o = owner_of(*h.node);
        return o && o != &h ? EBUSY : 0;
    }
    v4l2_priority highest_priority(NodeKind kind) const;
    // Tells every subscribed file of the node but `from` of a control's new value.
    void tell(const Handle* from, uint32_t id, uint32_t changes);
    void push_event(Handle& h, uint32_t id, uint32_t changes);
    // Tells the handle of what other processes changed since it was last told.
    void catch_up(Handle& h);
    // The USB cable pulled: every process of the run sees it.
    void unplug();
    // What this process's files see of it: their queues stop, waits end.
    void disconnect();
    // Brings every open file's eventfd to the queue's state.
    void signal_ready();
    void signal(Handle& h) const;

    const Layout& layout_;
    int index_;
    const EventLog& log_;
    const SharedState& state_;
    std::string picture_;
    const uint64_t unplug_after_;
    uint64_t delivered_ = 0;
    bool gone_ = false;

    ControlValues controls_;
    Format format_;
    const Handle* owner_ = nullptr;
    const Handle* metadata_owner_ = nullptr;
    std::vector<Handle*> handles_;
    Queue queue_;
    Metadata metadata_;

    std::mutex drawing_;
    std::unique_ptr<Payloads> payloads_;
    // A real room's sensor, when its effects were asked for; the capture
    // thread's alone.
    std::unique_ptr<SensorModel> sensor_model_;
};

}  // namespace webcam
