// One emulated UVC camera: its video node and, on kernels that have one, its
// metadata node, answering the ioctls as uvcvideo does.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DevTools/Webcam/controls.h"
#include "DevTools/Webcam/event_log.h"
#include "DevTools/Webcam/formats.h"
#include "DevTools/Webcam/layout.h"
#include "DevTools/Webcam/picture.h"
#include "DevTools/Webcam/queue.h"
#include "DevTools/Webcam/shared_state.h"

namespace webcam {

// An open file of a node. Its descriptor is an eventfd that holds one count
// per done buffer, or one while nothing streams (the driver's POLLERR), so
// that poll and select wait on it as on the driver.
struct Handle {
    int fd;
    const Node* node;
    uint64_t tokens = 0;  // what the eventfd holds
};

class Camera : public Sensor {
public:
    // picture: --picture's source, or empty for the simulated scene.
    Camera(const Layout& layout, int index, std::mutex& lock, const EventLog& log, const SharedState& state,
           std::string picture);

    void opened(Handle& handle);
    void closing(Handle& handle);
    // held: the emulation's lock, which a blocking DQBUF lets go while it waits.
    int ioctl(Handle& handle, unsigned long request, void* arg, std::unique_lock<std::mutex>& held);

    Queue& queue() { return queue_; }

    Tone tone(double seconds) const override { return tone_of(controls_, seconds); }
    std::mutex& drawing() override { return drawing_; }
    const std::vector<uint8_t>& draw(uint64_t frame, const Format& format, const Tone& tone) override;

private:
    int video_ioctl(Handle& h, unsigned long request, void* arg, std::unique_lock<std::mutex>& held);
    int metadata_ioctl(Handle& h, unsigned long request, void* arg);
    int query_capabilities(const Handle& h, v4l2_capability& cap) const;
    int set_format(Handle& h, v4l2_format& f, bool try_only);
    int stream_parameters(Handle& h, v4l2_streamparm& p, bool set);
    int controls(unsigned long request, void* arg, const std::string& node);

    // Only one file at a time may set the format or use the queue.
    int acquire(const Handle& h);
    int privileged(const Handle& h) const { return owner_ == h.fd ? 0 : EBUSY; }
    // Brings every open file's eventfd to the queue's state.
    void signal_ready();
    void signal(Handle& h) const;

    const Layout& layout_;
    int index_;
    const EventLog& log_;
    const SharedState& state_;
    std::string picture_;

    ControlValues controls_;
    Format format_;
    int owner_ = -1;
    std::vector<Handle*> handles_;
    Queue queue_;

    std::mutex drawing_;
    std::unique_ptr<Payloads> payloads_;
};

}  // namespace webcam
