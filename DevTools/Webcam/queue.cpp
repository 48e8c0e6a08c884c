#include "DevTools/Webcam/queue.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "DevTools/Webcam/libc.h"
#include "DevTools/Webcam/webcam_env.h"

namespace webcam {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the driver stamps

// The sensor's pace as ORVISTO_WEBCAM_FRAME_PERIOD_MS forces it, for a run
// whose checks do not depend on it (the compliance suite's, which streams a
// fixed number of frames); zero when it forces none.
Clock::duration frame_period_override()
{
    static const Clock::duration period = [] {
        const char* ms = std::getenv(kFramePeriodVariable);
        const double value = ms && *ms ? std::atof(ms) : 0;
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(value > 0 ? value : 0));
    }();
    return period;
}

std::size_t page_aligned(std::size_t n)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// Whether a signal that interrupted a wait restarts it: the kernel restarts
// a driver's interrupted wait for handlers installed with SA_RESTART. The
// signal that came is not known here, so any handler without it counts.
bool interrupted_calls_fail()
{
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        if (sigaction(sig, nullptr, &action) != 0) continue;
        const bool handled = (action.sa_flags & SA_SIGINFO)
                             || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
        if (handled && !(action.sa_flags & SA_RESTART)) return true;
    }
    return false;
}

// The queues whose capture thread runs, under the emulation's lock (one
// for every queue); never destroyed, as the exit handler reads them.
std::vector<Queue*>& capturing()
{
    static auto* const queues = new std::vector<Queue*>;
    return *queues;
}
std::mutex* g_emulation_lock = nullptr;

// Registered once a capture has begun and again after its first drawing,
// so that it runs before the teardown of anything the drawing set up.
std::once_flag g_before_streams, g_after_first_drawing;
void stop_streams_at_exit() { Queue::stop_every_stream(); }

struct Start {
    Queue* queue;
    uint64_t stream;
};

// What videobuf2 says its queues support.
constexpr uint32_t kBufferCapabilities =
    V4L2_BUF_CAP_SUPPORTS_MMAP | V4L2_BUF_CAP_SUPPORTS_ORPHANED_BUFS;

}  // namespace

void Queue::release()
{
    // Mappings the application keeps hold the memory on: orphaned buffers.
    for (Buffer& buffer : buffers_) {
        if (buffer.memory) libc_munmap(buffer.memory, page_aligned(buffer.length));
        if (buffer.fd >= 0) libc_close(buffer.fd);
    }
    buffers_.clear();
    queued_.clear();
    done_.clear();
    ++allocation_;
}

bool Queue::add_buffers(uint32_t count, uint32_t length)
{
    for (uint32_t n = 0; n < count; ++n) {
        Buffer buffer;
        // The offsets that mmap takes: one page-aligned span per buffer, as videobuf2 hands them
        // out.
        buffer.offset = buffers_.empty()
                            ? 0
                            : static_cast<uint32_t>(buffers_.back().offset
                                                    + page_aligned(buffers_.back().length));
        buffer.length = length;
        buffer.fd = memfd_create("orvisto-webcam-buffer", MFD_CLOEXEC);
        if (buffer.fd < 0) return n > 0;
        void* memory = MAP_FAILED;
        if (ftruncate(buffer.fd, static_cast<off_t>(page_aligned(length))) == 0)
            memory = libc_mmap(nullptr, page_aligned(length), PROT_READ | PROT_WRITE, MAP_SHARED,
                               buffer.fd, 0);
        if (memory == MAP_FAILED) {
            libc_close(buffer.fd);
            return n > 0;
        }
        buffer.memory = static_cast<uint8_t*>(memory);
        buffers_.push_back(buffer);
    }
    return true;
}

int Queue::request(v4l2_requestbuffers& r, const Format& format, uint32_t size)
{
    if (r.type != type_) return EINVAL;
    // Only memory-mapped buffers are emulated.
    if (r.memory != V4L2_MEMORY_MMAP) return EINVAL;
    if (streaming_) return EBUSY;
    std::memset(r.reserved, 0, sizeof r.reserved);
    r.flags = 0;
    r.capabilities = kBufferCapabilities;
    release();
    if (r.count == 0) return 0;

    const uint32_t count = r.count < kMaxBuffers ? r.count : kMaxBuffers;
    format_ = format;
    if (!add_buffers(count, size)) {
        release();
        return ENOMEM;
    }
    r.count = static_cast<uint32_t>(buffers_.size());
    return 0;
}

int Queue::create(v4l2_create_buffers& c, const Format& format, uint32_t size)
{
    if (c.format.type != type_) return EINVAL;
    if (c.memory != V4L2_MEMORY_MMAP) return EINVAL;
    c.capabilities = kBufferCapabilities;
    c.flags = 0;
    std::memset(c.reserved, 0, sizeof c.reserved);
    c.index = static_cast<uint32_t>(buffers_.size());
    if (c.count == 0) return 0;
    // The buffers keep the format they were made for.
    if (!buffers_.empty() && (format.fourcc != format_.fourcc || format.width != format_.width))
        return EBUSY;
    format_ = format;
    const uint32_t room = kMaxBuffers - static_cast<uint32_t>(buffers_.size());
    const uint32_t count = c.count < room ? c.count : room;
    if (count == 0) return ENOBUFS;
    const std::size_t before = buffers_.size();
    add_buffers(count, size);
    c.count = static_cast<uint32_t>(buffers_.size() - before);
    return c.count ? 0 : ENOMEM;
}

void Queue::describe(uint32_t index, v4l2_buffer& b) const
{
    const Buffer& buffer = buffers_[index];
    std::memset(&b, 0, sizeof b);
    b.index = index;
    b.type = type_;
    b.bytesused = buffer.bytesused;
    b.flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
    if (buffer.mappings > 0) b.flags |= V4L2_BUF_FLAG_MAPPED;
    // A buffer being filled is still the driver's: queued, to the application.
    if (buffer.state == State::queued || buffer.state == State::filling)
        b.flags |= V4L2_BUF_FLAG_QUEUED;
    if (buffer.state == State::done) b.flags |= V4L2_BUF_FLAG_DONE;
    b.field = V4L2_FIELD_NONE;
    b.timestamp = buffer.stamp;
    b.sequence = buffer.sequence;
    b.memory = V4L2_MEMORY_MMAP;
    b.m.offset = buffer.offset;
    b.length = buffer.length;
}

int Queue::query(v4l2_buffer& b) const
{
    if (b.type != type_ || b.index >= buffers_.size()) return EINVAL;
    describe(b.index, b);
    return 0;
}

int Queue::queue(v4l2_buffer& b)
{
    if (b.type != type_ || b.memory != V4L2_MEMORY_MMAP || b.index >= buffers_.size())
        return EINVAL;
    Buffer& buffer = buffers_[b.index];
    // A buffer is queued once, until it comes back.
    if (buffer.state != State::dequeued) return EINVAL;
    buffer.state = State::queued;
    queued_.push_back(b.index);
    describe(b.index, b);
    return 0;
}

int Queue::dequeue(v4l2_buffer& b, bool nonblocking, int fd, std::unique_lock<std::mutex>& held)
{
    if (b.type != type_ || b.memory != V4L2_MEMORY_MMAP) return EINVAL;
    if (!streaming_) return EINVAL;
    const uint64_t stream = stream_;
    // The wait is on the caller's eventfd, which counts the done buffers:
    // a signal interrupts it as it does the driver's.
    while (done_.empty()) {
        if (nonblocking) return EAGAIN;
        pollfd ready{fd, POLLIN, 0};
        held.unlock();
        const int answer = libc_poll(&ready, 1, -1);
        const int err = errno;
        held.lock();
        if (disconnected_) return ENODEV;
        if (!streaming_ || stream_ != stream) return EINVAL;
        if (answer < 0 && err == EINTR && interrupted_calls_fail()) return EINTR;
        // The descriptor was closed under the wait (by another thread).
        if (answer > 0 && (ready.revents & POLLNVAL)) return EBADF;
    }
    const uint32_t index = done_.front();
    done_.pop_front();
    buffers_[index].state = State::dequeued;
    describe(index, b);
    changed_();
    return 0;
}

int Queue::stream_on()
{
    if (buffers_.empty()) return EINVAL;
    if (streaming_) return 0;
    std::call_once(g_before_streams, [] { std::atexit(stop_streams_at_exit); });
    // A stream's end waits for its capture thread; a new stream's thread
    // starts after the last one has ended.
    const uint64_t stream = stream_ + 1;
    auto start = std::make_unique<Start>(Start{this, stream});
    if (pthread_create(&capture_, nullptr, capture_thread, start.get()) != 0) return ENOMEM;
    start.release();
    stream_ = stream;
    streaming_ = true;
    capturing_ = true;
    capture_pid_ = getpid();
    g_emulation_lock = &lock_;
    capturing().push_back(this);
    changed_();
    return 0;
}

void* Queue::capture_thread(void* start)
{
    const std::unique_ptr<Start> self(static_cast<Start*>(start));
    pthread_setname_np(pthread_self(), "webcam-capture");
    self->queue->capture_loop(self->stream);
    return nullptr;
}

void Queue::join_capture()
{
    if (!capturing_) return;
    capturing_ = false;
    std::vector<Queue*>& queues = capturing();
    queues.erase(std::remove(queues.begin(), queues.end(), this), queues.end());
    // A forked child has the queue but not the thread.
    if (capture_pid_ != getpid()) return;
    const pthread_t thread = capture_;
    // The thread takes the lock to see its stream end.
    lock_.unlock();
    pthread_join(thread, nullptr);
    lock_.lock();
}

void Queue::stop_every_stream()
{
    if (!g_emulation_lock) return;
    std::lock_guard<std::mutex> held(*g_emulation_lock);
    while (!capturing().empty()) capturing().back()->stream_off();
}

int Queue::stream_off()
{
    // Stops the capture and hands every buffer back, queued or done.
    ++stream_;
    streaming_ = false;
    filling_ = false;
    for (Buffer& buffer : buffers_) buffer.state = State::dequeued;
    queued_.clear();
    done_.clear();
    wake_.notify_all();
    changed_();
    join_capture();
    return 0;
}

void Queue::disconnect()
{
    disconnected_ = true;
    ++stream_;  // the capture thread ends at its next look; stream_off joins it
    wake_.notify_all();
    changed_();
}

int Queue::claim()
{
    // The frame goes into the buffer at the head of the queue as its capture
    // begins; with none queued then, the camera drops it.
    if (queued_.empty()) return -1;
    const uint32_t index = queued_.front();
    queued_.pop_front();
    buffers_[index].state = State::filling;
    filling_ = true;
    return static_cast<int>(index);
}

void Queue::complete(uint32_t index, const std::vector<uint8_t>& bytes, const timespec& stamp,
                     uint32_t sequence)
{
    Buffer& buffer = buffers_[index];
    const std::size_t size = bytes.size() < buffer.length ? bytes.size() : buffer.length;
    std::memcpy(buffer.memory, bytes.data(), size);
    buffer.bytesused = static_cast<uint32_t>(size);
    buffer.sequence = sequence;
    buffer.stamp.tv_sec = stamp.tv_sec;
    buffer.stamp.tv_usec = stamp.tv_nsec / 1000;
    buffer.state = State::done;
    filling_ = false;
    done_.push_back(index);
    changed_();
    sensor_.delivered();
}

std::chrono::steady_clock::duration Queue::latency_from_environment()
{
    const char* ms = std::getenv(kLatencyVariable);
    const double value = ms && *ms ? std::atof(ms) : 0;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(value > 0 ? value : 0));
}

void Queue::hand_over(std::deque<InFlight>& in_flight, Clock::time_point now)
{
    while (!in_flight.empty() && in_flight.front().handed_over <= now) {
        const InFlight& frame = in_flight.front();
        const int index = claim();
        if (index >= 0)
            complete(static_cast<uint32_t>(index), frame.bytes, frame.stamp, frame.sequence);
        in_flight.pop_front();
    }
}

Queue::Clock::duration Queue::sensor_period() const
{
    if (const Clock::duration forced = frame_period_override(); forced > Clock::duration::zero())
        return forced;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(sensor_.frame_period_s()));
}

void Queue::capture_loop(uint64_t stream)
{
    std::unique_lock<std::mutex> held(lock_);
    const Clock::time_point start = Clock::now();
    const Format format = format_;
    std::deque<InFlight> in_flight;
    // When capture number `next` is due: a frame period after the one before,
    // at the sensor's period of the moment.
    Clock::time_point due = start + sensor_period();
    for (uint64_t next = 0;;) {
        const Clock::time_point wake =
            in_flight.empty() ? due : std::min(due, in_flight.front().handed_over);
        if (wake_.wait_until(held, wake, [&] { return stream_ != stream; })) return;
        hand_over(in_flight, Clock::now());
        if (Clock::now() < due) continue;
        // The sensor keeps its own pace: a late wake-up missed the captures between.
        const Clock::time_point now = Clock::now();
        const Clock::duration period = sensor_period();
        const int64_t missed = (now - due) / period;
        const uint64_t sequence = next + static_cast<uint64_t>(missed);
        next = sequence + 1;
        timespec stamp;
        clock_gettime(CLOCK_MONOTONIC, &stamp);
        // Without latency the frame goes straight into a buffer; with it, the
        // buffer is taken when the frame reaches the host.
        const int index = latency_ == Clock::duration::zero() ? claim() : -2;
        if (index == -1) {
            due += period * (missed + 1);
            continue;
        }
        const double seconds = std::chrono::duration<double>(now - start).count();
        sensor_.capturing(seconds);
        // This capture's exposure sets the time to the next one.
        due += period * missed + sensor_period();
        const Tone tone = sensor_.tone(seconds);
        held.unlock();
        std::unique_lock<std::mutex> drawing(sensor_.drawing());
        const std::vector<uint8_t>& bytes = sensor_.draw(sequence, format, tone);
        std::call_once(g_after_first_drawing, [] { std::atexit(stop_streams_at_exit); });
        if (index == -2) {
            InFlight frame{now + latency_, bytes, stamp, static_cast<uint32_t>(sequence)};
            drawing.unlock();
            held.lock();
            if (stream_ != stream) return;
            in_flight.push_back(std::move(frame));
            continue;
        }
        held.lock();
        if (stream_ != stream) return;
        complete(static_cast<uint32_t>(index), bytes, stamp, static_cast<uint32_t>(sequence));
    }
}

int Queue::map(off_t offset, std::size_t length, int prot, int flags, int& memory_fd,
               int& buffer) const
{
    // videobuf2 maps whole buffers only, shared, and a capture buffer readable.
    if (!(flags & MAP_SHARED) || !(prot & PROT_READ)) return EINVAL;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (buffers_[i].offset != static_cast<uint64_t>(offset)) continue;
        if (length == 0 || length > page_aligned(buffers_[i].length)) return EINVAL;
        memory_fd = buffers_[i].fd;
        buffer = static_cast<int>(i);
        return 0;
    }
    return EINVAL;
}

void Queue::mapped(uint64_t generation, int buffer, int delta)
{
    if (generation != allocation_ || buffer < 0
        || static_cast<std::size_t>(buffer) >= buffers_.size())
        return;
    buffers_[buffer].mappings += delta;
}

}  // namespace webcam
