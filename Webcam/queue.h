// A video node's buffer queue as videobuf2 keeps it for uvcvideo: mmap
// buffers that the application queues, a camera that captures at its own
// pace into the first queued one and drops the frame when none is queued,
// and the done buffers waiting to be dequeued.
#pragma once

#include <sys/time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <linux/videodev2.h>

#include "Webcam/controls.h"
#include "Webcam/formats.h"

namespace webcam {

// The camera's sensor: what each capture looks like.
class Sensor {
public:
    virtual ~Sensor() = default;
    // Under the emulation's lock: the tone of a capture `seconds` into the stream.
    virtual Tone tone(double seconds) const = 0;
    // Held while drawing and while the drawn bytes are in use; never taken
    // under the emulation's lock.
    virtual std::mutex& drawing() = 0;
    // Under drawing() only: the bytes of capture number `frame`.
    virtual const std::vector<uint8_t>& draw(uint64_t frame, const Format& format, const Tone& tone) = 0;
};

class Queue {
public:
    // The most buffers videobuf2 hands out.
    static constexpr uint32_t kMaxBuffers = 32;

    // lock: the emulation's, held on every call; changed: told whenever the
    // done buffers or the streaming state change (poll's answer).
    Queue(std::mutex& lock, Sensor& sensor, std::function<void()> changed)
        : lock_(lock), sensor_(sensor), changed_(std::move(changed)), latency_(latency_from_environment())
    {
    }
    static std::chrono::steady_clock::duration latency_from_environment();
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // The ioctls, each answering 0 or an errno.
    int request(v4l2_requestbuffers& r, const Format& format);
    int query(v4l2_buffer& b) const;
    int queue(v4l2_buffer& b);
    // held: the emulation's lock, released while a blocking call waits.
    int dequeue(v4l2_buffer& b, bool nonblocking, std::unique_lock<std::mutex>& held);
    int stream_on();
    int stream_off();

    bool allocated() const { return !buffers_.empty(); }
    bool streaming() const { return streaming_; }
    std::size_t done() const { return done_.size(); }
    uint32_t buffers() const { return static_cast<uint32_t>(buffers_.size()); }

    // mmap of the buffer at `offset`: the memory's file and the buffer, or an errno.
    int map(off_t offset, std::size_t length, int prot, int flags, int& memory_fd, int& buffer) const;
    // A mapping of buffer `buffer` of allocation `generation` came or went.
    void mapped(uint64_t generation, int buffer, int delta);
    uint64_t generation() const { return allocation_; }

private:
    enum class State { dequeued, queued, filling, done };
    struct Buffer {
        uint32_t offset = 0, length = 0;
        State state = State::dequeued;
        uint32_t bytesused = 0, sequence = 0;
        timeval stamp{};
        int mappings = 0;
    };

    void release();
    void describe(uint32_t index, v4l2_buffer& b) const;
    void capture_loop(uint64_t stream);
    // The buffer a capture beginning now goes into, -1 when it is dropped.
    int claim();
    void complete(uint32_t index, const std::vector<uint8_t>& bytes, const timespec& stamp, uint32_t sequence);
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
    int memory_fd_ = -1;
    uint8_t* memory_ = nullptr;
    std::size_t memory_size_ = 0;
    uint64_t allocation_ = 0;

    bool streaming_ = false;
    uint64_t stream_ = 0;  // which stream the capture thread serves
    std::condition_variable wake_, finished_;
    // From capture to hand-over (ORVISTO_WEBCAM_LATENCY_MS; 0: at once).
    std::chrono::steady_clock::duration latency_;
};

}  // namespace webcam
