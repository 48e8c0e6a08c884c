// A video node's buffer queue as videobuf2 keeps it for uvcvideo: mmap
// buffers that the application queues, a camera that captures at its own
// pace into the first queued one and drops the frame when none is queued,
// and the done buffers waiting to be dequeued.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <linux/videodev2.h>

#include "DevTools/Webcam/controls.h"
#include "DevTools/Webcam/formats.h"

namespace webcam {

// The camera's sensor: what each capture looks like.
class Sensor {
public:
    virtual ~Sensor() = default;
    // Under the emulation's lock: a capture begins `seconds` into the
    // stream; its tone follows.
    virtual void capturing(double /*seconds*/) {}
    virtual Tone tone(double seconds) const = 0;
    // Under the emulation's lock: the time from the capture begun last to
    // the next, which a long exposure may stretch.
    virtual double frame_period_s() const { return 1.0 / kFps; }
    // Held while drawing and while the drawn bytes are in use; never taken
    // under the emulation's lock.
    virtual std::mutex& drawing() = 0;
    // Under drawing() only: the bytes of capture number `frame`.
    virtual const std::vector<uint8_t>& draw(uint64_t frame, const Format& format,
                                             const Tone& tone) = 0;
    // Under the emulation's lock: a capture went into a buffer.
    virtual void delivered() {}
};

class Queue {
public:
    // The most buffers videobuf2 hands out.
    static constexpr uint32_t kMaxBuffers = 32;

    // lock: the emulation's, held on every call; changed: told whenever the
    // done buffers or the streaming state change (poll's answer).
    Queue(std::mutex& lock, Sensor& sensor, std::function<void()> changed)
        : lock_(lock), sensor_(sensor), changed_(std::move(changed)),
          latency_(latency_from_environment())
    {
    }
    static std::chrono::steady_clock::duration latency_from_environment();
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // type: the node's buffer type (video or metadata capture).
    void set_type(uint32_t type) { type_ = type; }

    // The ioctls, each answering 0 or an errno. size: the bytes of a
    // buffer for `format` (the largest frame, or a metadata buffer).
    int request(v4l2_requestbuffers& r, const Format& format, uint32_t size);
    // VIDIOC_CREATE_BUFS: `count` more buffers of `size` bytes.
    int create(v4l2_create_buffers& c, const Format& format, uint32_t size);
    int query(v4l2_buffer& b) const;
    int queue(v4l2_buffer& b);
    // held: the emulation's lock, released while a blocking call waits on
    // `fd` (the caller's eventfd), as a signal interrupts it.
    int dequeue(v4l2_buffer& b, bool nonblocking, int fd, std::unique_lock<std::mutex>& held);
    int stream_on();
    // Under the emulation's lock, which it lets go while it waits for the
    // capture thread to end: no capture outlives its stream.
    int stream_off();
    // At the process's exit, before the C++ runtime tears down what the
    // captures use (OpenCV's thread-local data): every stream ends.
    static void stop_every_stream();
    // The device went away (unplugged): the capture stops and a waiting
    // dequeue ends with ENODEV. The buffers stay where they are mapped, and
    // closing the file still ends the stream. It joins nothing: the capture
    // thread itself may call it.
    void disconnect();

    bool allocated() const { return !buffers_.empty(); }
    bool anything_queued() const { return !queued_.empty() || filling_; }
    bool streaming() const { return streaming_; }
    std::size_t done() const { return done_.size(); }
    uint32_t buffers() const { return static_cast<uint32_t>(buffers_.size()); }

    // mmap of the buffer at `offset`: the buffer's own memory file (mapped
    // from its start) and the buffer, or an errno.
    int map(off_t offset, std::size_t length, int prot, int flags, int& memory_fd,
            int& buffer) const;
    // A mapping of buffer `buffer` of allocation `generation` came or went.
    void mapped(uint64_t generation, int buffer, int delta);
    uint64_t generation() const { return allocation_; }

private:
    enum class State { dequeued, queued, filling, done };
    struct Buffer {
        uint32_t offset = 0, length = 0;
        int fd = -1;  // the buffer's memory
        uint8_t* memory = nullptr;
        State state = State::dequeued;
        uint32_t bytesused = 0, sequence = 0;
        timeval stamp{};
        int mappings = 0;
    };

    void release();
    // Adds `count` buffers of `length` bytes; false when memory runs out.
    bool add_buffers(uint32_t count, uint32_t length);
    void describe(uint32_t index, v4l2_buffer& b) const;
    void capture_loop(uint64_t stream);
    using Clock = std::chrono::steady_clock;
    Clock::duration sensor_period() const;
    static void* capture_thread(void* start);
    // Waits, the lock let go, for the capture thread to end.
    void join_capture();
    // The buffer a capture beginning now goes into, -1 when it is dropped.
    int claim();
    void complete(uint32_t index, const std::vector<uint8_t>& bytes, const timespec& stamp,
                  uint32_t sequence);
    // A capture on its way from the sensor to the host, as a USB webcam's
    // frame is for some 100 ms: drawn at its capture, handed over later.
    struct InFlight {
        std::chrono::steady_clock::time_point handed_over;
        std::vector<uint8_t> bytes;
        timespec stamp;
        uint32_t sequence;
    };
    // Those whose time has come go into the head of the queue, or are dropped.
    void hand_over(std::deque<InFlight>& in_flight, std::chrono::steady_clock::time_point now);

    std::mutex& lock_;
    Sensor& sensor_;
    std::function<void()> changed_;

    Format format_;
    std::vector<Buffer> buffers_;
    std::deque<uint32_t> queued_, done_;
    bool filling_ = false;
    uint32_t type_ = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    uint64_t allocation_ = 0;

    bool streaming_ = false;
    bool disconnected_ = false;
    uint64_t stream_ = 0;  // which stream the capture thread serves
    std::condition_variable wake_;
    bool capturing_ = false;  // capture_ runs, started by process capture_pid_
    pthread_t capture_{};
    pid_t capture_pid_ = 0;
    // From capture to hand-over (the launcher's --latency; 0: at once).
    std::chrono::steady_clock::duration latency_;
};

}  // namespace webcam
