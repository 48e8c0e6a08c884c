/*
 * Shares the mount's pose between the desk and the process that renders the camera, through a
 * memory file whose descriptor is inherited. StateFile makes and maps the file, and to_environment
 * passes on its number and identity. inherited_pose checks both before it maps the file read-only.
 * Inside, a sequence number that is odd during a write lets readers notice an overlapping
 * publication and retry, so the writer never waits for them.
 */
#include "DevTools/Desk/desk_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "DevTools/Desk/desk_env.h"

namespace desk {

namespace {

// A descriptor's file as "DEVICE:INODE", empty when it is not open.
std::string identity_of(int fd)
{
    // The number alone proves little, as a closed descriptor's number can be reused; device and
    // inode tell which file it is now.
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// What a descriptor is open on, as /proc names it ("/dev/zero", "pipe:[7]").
std::string what_is_on(int fd)
{
    char link[256];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : "another file";
}

}  // namespace

// Meant for one writer at a time: two overlapping calls could make the sequence even in mid-write
// and pick the same history slot.
void SharedPose::publish(const Pose& p)
{
    const int64_t now = monotonic_ns();
    const uint64_t n = published.load(std::memory_order_relaxed);
    PoseSample& sample = history[n % kPoseHistory];
    // From 4 to 5, say: odd until the last line makes it 6, whose release order shows the fields
    // to a reader that acquires it.
    sequence.fetch_add(1, std::memory_order_acq_rel);
    pan.store(p.pan, std::memory_order_relaxed);
    tilt.store(p.tilt, std::memory_order_relaxed);
    messages.store(p.messages, std::memory_order_relaxed);
    sample.at_ns.store(now, std::memory_order_relaxed);
    sample.pan.store(p.pan, std::memory_order_relaxed);
    sample.tilt.store(p.tilt, std::memory_order_relaxed);
    published.store(n + 1, std::memory_order_relaxed);
    sequence.fetch_add(1, std::memory_order_release);
}

namespace {

// A read that the writer's sequence number vouches for: tried again until
// no publication overlapped it.
template <class Read>
Pose consistent(const SharedPose& s, Read read)
{
    for (;;) {
        const uint64_t before = s.sequence.load(std::memory_order_acquire);
        Pose p;
        p.pan = s.pan.load(std::memory_order_relaxed);
        p.tilt = s.tilt.load(std::memory_order_relaxed);
        p.messages = s.messages.load(std::memory_order_relaxed);
        // Runs inside the checked window, perhaps several times and on half-written values, so it
        // should do no more than fill `p`.
        read(p);
        // Keeps the field loads above from moving past the second look at the sequence.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before % 2 == 0 && s.sequence.load(std::memory_order_relaxed) == before) return p;
    }
}

}  // namespace

Pose SharedPose::read() const
{
    return consistent(*this, [](Pose&) {});
}

Pose SharedPose::read_at(int64_t at_ns) const
{
    // With no samples the loop is skipped and the current pose stands. The message count is the
    // current one, whatever the instant.
    return consistent(*this, [&](Pose& p) {
        const uint64_t n = published.load(std::memory_order_relaxed);
        // Older slots have been overwritten, as the history is a ring.
        const uint64_t oldest = n > kPoseHistory ? n - kPoseHistory : 0;
        // From the newest back to the first at or before the instant.
        for (uint64_t i = n; i > oldest; --i) {
            const PoseSample& s = history[(i - 1) % kPoseHistory];
            const int64_t at = s.at_ns.load(std::memory_order_relaxed);
            const double sp = s.pan.load(std::memory_order_relaxed),
                         st = s.tilt.load(std::memory_order_relaxed);
            // An instant before the whole history gets the oldest sample kept.
            if (at > at_ns && i - 1 != oldest) continue;
            p.pan = sp;
            p.tilt = st;
            // Between two samples the pose is interpolated: pan 90 at 1000 ns and 94 at 3000 ns
            // give 93 at 2500 ns, with f = 0.75. After the newest sample its pose simply holds.
            if (i < n && at < at_ns) {
                const PoseSample& next = history[i % kPoseHistory];
                const double span =
                    static_cast<double>(next.at_ns.load(std::memory_order_relaxed) - at);
                const double f =
                    span > 0 ? std::min(1.0, static_cast<double>(at_ns - at) / span) : 1.0;
                p.pan += f * (next.pan.load(std::memory_order_relaxed) - sp);
                p.tilt += f * (next.tilt.load(std::memory_order_relaxed) - st);
            }
            break;
        }
    });
}

StateFile::StateFile()
{
    // Inherited by the command: no close-on-exec; and out of the numbers a
    // program between the desk and the reader may take for its own.
    const int made = memfd_create("orvisto-desk-state", 0);
    // F_DUPFD takes the lowest free number from the floor up and leaves close-on-exec off.
    fd_ = made < 0 ? -1 : fcntl(made, F_DUPFD, kStateFdFloor);
    // Saved because close may change errno before the message is built.
    const int error = errno;
    if (made >= 0) close(made);
    // A new memfd is empty, and touching a mapping beyond the file's end raises SIGBUS, so it is
    // sized first.
    if (fd_ < 0 || ftruncate(fd_, sizeof(SharedPose)) != 0)
        throw std::runtime_error(std::string("cannot make the desk's state file: ")
                                 + std::strerror(fd_ < 0 ? error : errno));
    void* at = mmap(nullptr, sizeof(SharedPose), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) throw std::runtime_error("cannot map the desk's state file");
    pose_ = new (at) SharedPose;
}

StateFile::~StateFile()
{
    if (pose_) munmap(pose_, sizeof(SharedPose));
    if (fd_ >= 0) close(fd_);
}

void StateFile::to_environment() const
{
    setenv(kDeskStateFdVariable, std::to_string(fd_).c_str(), 1);
    setenv(kDeskStateIdVariable, identity_of(fd_).c_str(), 1);
}

// Null with an empty `refusal` means no desk was announced; null with a text means one was, but
// its descriptor cannot be used.
const SharedPose* inherited_pose(std::string& refusal)
{
    refusal.clear();
    const char* number = std::getenv(kDeskStateFdVariable);
    if (!number || !*number) return nullptr;
    const char* expected = std::getenv(kDeskStateIdVariable);
    // Text that is no number becomes 0, which the identity check then compares like any other
    // descriptor.
    const int fd = std::atoi(number);
    const std::string found = identity_of(fd);
    std::string why;
    if (found.empty()) {
        why = "it is closed";
    } else if (!expected || found != expected) {
        why = "it is " + what_is_on(fd);
    } else {
        void* at = mmap(nullptr, sizeof(SharedPose), PROT_READ, MAP_SHARED, fd, 0);
        if (at != MAP_FAILED) return static_cast<const SharedPose*>(at);
        why = std::string("it cannot be mapped: ") + std::strerror(errno);
    }
    refusal =
        std::string("the desk's shared state on fd ") + number + " is not the desk's (" + why + ")";
    return nullptr;
}

// CLOCK_MONOTONIC is common to the machine's processes, so a reader's instant compares with the
// writer's stamps: 2 s and 5 ns give 2000000005.
int64_t monotonic_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace desk
