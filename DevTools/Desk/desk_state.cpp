/*
 * Shares one SharedPose between processes through a memory file. StateFile creates, sizes and maps
 * the file for writing, and inherited_pose maps the same file read-only from the descriptor number
 * in the environment. Values pass through publish and read, which use a sequence number in place
 * of a lock, so the writer does not wait for readers.
 */
#include "DevTools/Desk/desk_state.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace desk {

void SharedPose::publish(const Pose& p)
{
    // Odd until the second increment, which tells readers a write is under way: 4 becomes 5 here
    // and 6 at the end.
    sequence.fetch_add(1, std::memory_order_acq_rel);
    pan.store(p.pan, std::memory_order_relaxed);
    tilt.store(p.tilt, std::memory_order_relaxed);
    messages.store(p.messages, std::memory_order_relaxed);
    sequence.fetch_add(1, std::memory_order_release);
}

Pose SharedPose::read() const
{
    for (;;) {
        const uint64_t before = sequence.load(std::memory_order_acquire);
        Pose p;
        p.pan = pan.load(std::memory_order_relaxed);
        p.tilt = tilt.load(std::memory_order_relaxed);
        p.messages = messages.load(std::memory_order_relaxed);
        // Keeps the three loads above ahead of the second look at sequence; without it a value
        // written later could pass as consistent.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before % 2 == 0 && sequence.load(std::memory_order_relaxed) == before) return p;
    }
}

StateFile::StateFile()
{
    // Inherited by the command: no close-on-exec.
    fd_ = memfd_create("orvisto-desk-state", 0);
    if (fd_ < 0 || ftruncate(fd_, sizeof(SharedPose)) != 0)
        throw std::runtime_error(std::string("cannot make the desk's state file: ")
                                 + std::strerror(errno));
    void* at = mmap(nullptr, sizeof(SharedPose), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) throw std::runtime_error("cannot map the desk's state file");
    // Sequence starts at 0, which is even, so a read before the first publish returns zeros.
    pose_ = new (at) SharedPose;
}

StateFile::~StateFile()
{
    if (pose_) munmap(pose_, sizeof(SharedPose));
    if (fd_ >= 0) close(fd_);
}

const SharedPose* inherited_pose()
{
    const char* fd = std::getenv(kStateFdVariable);
    if (!fd || !*fd) return nullptr;
    void* at = mmap(nullptr, sizeof(SharedPose), PROT_READ, MAP_SHARED, std::atoi(fd), 0);
    return at == MAP_FAILED ? nullptr : static_cast<const SharedPose*>(at);
}

int64_t monotonic_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace desk
