// The emulated machine: its layout and cameras, read from the environment the
// launcher sets, and the files the process has open on them.
#include "DevTools/Webcam/emulation.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

#include "DevTools/Webcam/camera.h"
#include "DevTools/Webcam/libc.h"
#include "DevTools/Webcam/sysfs.h"
#include "DevTools/Webcam/webcam_env.h"

namespace webcam {
namespace {

// Descriptors this high are never emulated ones (the open fails instead).
constexpr int kMaxFd = 1 << 16;
std::atomic<bool> g_emulated_fd[kMaxFd];
std::atomic<int> g_mappings{0};
// A dup counts as one more. While this is 0 the waiting calls go straight to the C library.
std::atomic<int> g_open{0};  // emulated descriptors open

// The "video" group of Debian, which owns the nodes.
constexpr gid_t kVideoGroup = 44;

// A variable set to the empty string counts as unset, so it gets the default as well.
const char* env_or(const char* name, const char* otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

// What unmapping needs to give a buffer back. The generation is the queue's at the time of the
// mmap, and is handed back as recorded even if the queue has moved on since.
struct Mapping {
    Queue* queue;
    uint64_t generation;
    int buffer;
    std::size_t length;
};

// One mutex guards the cameras, the handles and the mappings. The public calls that touch them
// take it, except forget, which expects it held; the private lookups expect it held too. The
// layout is const and is read without it.
class Emulation {
public:
    // Members are built in the order they are declared, so layout_ is ready when state_ asks it
    // for the number of cameras. An unknown layout name falls back to the laptop.
    Emulation()
        : layout_(
            layout_named(env_or(kLayoutVariable, "laptop")).value_or(*layout_named("laptop"))),
          log_(env_or(kLogVariable, "")), state_(std::atoi(env_or(kStateFdVariable, "-1")),
                                                 static_cast<int>(layout_.cameras.size()))
    {
        const std::string picture = env_or(kPictureVariable, "");
        // Only the USB webcam, the machine's last camera, can be pulled out.
        const int cameras = static_cast<int>(layout_.cameras.size());
        // Text that is not a number reads as 0, the same value the cameras that stay plugged in
        // are given below.
        const uint64_t unplug_after = std::strtoull(env_or(kUnplugAfterVariable, "0"), nullptr, 10);
        // A camera's place in cameras_ is its index in the layout, which camera_of relies on. All
        // of them share this object's mutex.
        for (int c = 0; c < cameras; ++c)
            cameras_.push_back(std::make_unique<Camera>(layout_, c, lock_, log_, state_, picture,
                                                        c == cameras - 1 ? unplug_after : 0));
    }

    const Layout& layout() const { return layout_; }

    // Whether the node is still in /dev: an unplugged camera's are not.
    bool present(const Node& node)
    {
        // The mutex is not recursive, so a caller that already holds it must not come here.
        std::lock_guard<std::mutex> held(lock_);
        return !camera_of(node).gone();
    }

    // A node's descriptor is a real eventfd with a Handle filed under its number. The presence
    // check comes before the lock because present() takes the lock itself.
    int open(const Node& node, int flags)
    {
        if (!present(node)) return fail(ENOENT);
        // As a semaphore, the eventfd gives up one count a read instead of all: at a count of 3 it
        // stays readable until three reads have been made.
        int efd_flags = EFD_SEMAPHORE;
        if (flags & O_NONBLOCK) efd_flags |= EFD_NONBLOCK;
        if (flags & O_CLOEXEC) efd_flags |= EFD_CLOEXEC;
        // A count of 0 means not readable, so a fresh node does not wake a waiting program.
        const int fd = eventfd(0, efd_flags);
        if (fd < 0) return -1;
        // The number indexes g_emulated_fd, whose last slot is 65535. A higher one is closed again
        // and reported as too many open files.
        if (fd >= kMaxFd) {
            libc_close(fd);
            errno = EMFILE;
            return -1;
        }
        std::lock_guard<std::mutex> held(lock_);
        auto handle = std::make_shared<Handle>();
        handle->fds.push_back(fd);
        // The handle keeps a pointer, so the node has to outlive it. Nodes of layout_ do, as the
        // emulation is never destroyed.
        handle->node = &node;
        camera_of(node).opened(*handle);
        handles_[fd] = std::move(handle);
        g_emulated_fd[fd] = true;
        ++g_open;
        log_.write("open " + node_path(node.number));
        return fd;
    }

    // A new descriptor on the same open file (dup, fcntl F_DUPFD): the
    // same handle, as the kernel's struct file is shared.
    void duplicated(int fd, int copy)
    {
        std::lock_guard<std::mutex> held(lock_);
        if (handles_.find(fd) == handles_.end() || copy < 0 || copy >= kMaxFd) return;
        // Closing the file at `copy` lets the lock go while its stream ends.
        forget(copy);
        // Hence the second lookup: meanwhile another thread may have closed fd, and the earlier
        // result would no longer hold.
        auto it = handles_.find(fd);
        if (it == handles_.end()) return;
        it->second->fds.push_back(copy);
        handles_[copy] = it->second;
        g_emulated_fd[copy] = true;
        ++g_open;
    }

    // The descriptor goes; the open file with its last descriptor.
    void forget(int fd)
    {
        // The caller holds lock_. A descriptor with no handle is ignored.
        auto it = handles_.find(fd);
        if (it == handles_.end()) return;
        // This share keeps the handle alive once the map has dropped its own, until closing() is
        // done with it.
        std::shared_ptr<Handle> handle = it->second;
        // The number goes from the map and the table before the camera hears of it, since
        // closing() may let the lock go and other threads must then find it gone.
        handles_.erase(it);
        g_emulated_fd[fd] = false;
        --g_open;
        handle->fds.erase(std::remove(handle->fds.begin(), handle->fds.end(), fd),
                          handle->fds.end());
        // With one file open as 5 and 7, closing 5 leaves {7} and the camera is not told; closing
        // 7 empties the list and ends the file.
        if (handle->fds.empty()) camera_of(*handle->node).closing(*handle);
    }

    // For a dup2 onto the descriptor, where the kernel closes the old file itself. A real close
    // here would free the number for another thread to take before dup2 gets it.
    void close_bookkeeping(int fd)
    {
        std::lock_guard<std::mutex> held(lock_);
        forget(fd);
    }

    // The bookkeeping goes before the real close. Once closed, the number may be given to another
    // thread's open at once, and a late forget would wipe that file's entry.
    int close(int fd)
    {
        {
            std::lock_guard<std::mutex> held(lock_);
            forget(fd);
        }
        return libc_close(fd);
    }

    // What poll sees that an eventfd cannot say: POLLERR while the node does
    // not stream, POLLPRI while an event waits.
    short poll_events(int fd, short revents, short requested)
    {
        std::lock_guard<std::mutex> held(lock_);
        Handle* h = handle(fd);
        if (!h) return revents;
        return camera_of(*h->node).poll_events(*h, revents, requested);
    }

    int ioctl(int fd, unsigned long request, void* arg)
    {
        std::unique_lock<std::mutex> held(lock_);
        // A share of its own, as the camera is handed the lock and can let it go: a close from
        // another thread must not destroy the handle during the call.
        std::shared_ptr<Handle> h = shared_handle(fd);
        if (!h) return fail(EBADF);
        const int err = camera_of(*h->node).ioctl(*h, request, arg, held);
        // The camera answers 0 or an errno, turned here into the C library's -1 with errno set.
        return err ? fail(err) : 0;
    }

    void* mmap(void* address, std::size_t length, int prot, int flags, int fd, off_t offset)
    {
        std::lock_guard<std::mutex> held(lock_);
        Handle* h = handle(fd);
        if (!h) {
            errno = EBADF;
            return MAP_FAILED;
        }
        if (camera_of(*h->node).gone()) {
            errno = ENODEV;
            return MAP_FAILED;
        }
        Queue& queue = camera_of(*h->node).queue_of(*h->node);
        int memory_fd = -1, buffer = -1;
        // The queue checks the request and picks the buffer from the offset. It fills in the file
        // that holds the buffer's memory and the buffer's index.
        if (const int err = queue.map(offset, length, prot, flags, memory_fd, buffer)) {
            errno = err;
            return MAP_FAILED;
        }
        // The program's offset only names a buffer, so the buffer's own file is mapped from 0.
        void* at = libc_mmap(address, length, prot, flags, memory_fd, 0);
        if (at == MAP_FAILED) return at;
        mappings_[reinterpret_cast<uintptr_t>(at)] = {&queue, queue.generation(), buffer, length};
        // Counted only once the mapping exists, so that a failed mmap leaves nothing to undo.
        queue.mapped(queue.generation(), buffer, +1);
        ++g_mappings;
        return at;
    }

    // Mappings are found by their exact start address; any other address is not the emulation's
    // and is ignored.
    void unmapping(void* address)
    {
        std::lock_guard<std::mutex> held(lock_);
        auto it = mappings_.find(reinterpret_cast<uintptr_t>(address));
        if (it == mappings_.end()) return;
        it->second.queue->mapped(it->second.generation, it->second.buffer, -1);
        mappings_.erase(it);
        --g_mappings;
    }

    // Reads only the node's number, so it needs no lock. The number is the device's minor: video2
    // has minor 2. The owner stays 0, root, from the memset.
    void describe(const Node& node, struct stat& st) const
    {
        std::memset(&st, 0, sizeof st);
        st.st_mode = S_IFCHR | 0660;
        st.st_rdev = makedev(kVideoMajor, static_cast<unsigned>(node.number));
        st.st_gid = kVideoGroup;
        st.st_nlink = 1;
        st.st_blksize = 4096;
    }

    int fstat(int fd, struct stat& st)
    {
        std::lock_guard<std::mutex> held(lock_);
        // Only the handle is asked, so a descriptor still open on an unplugged camera is described
        // as before.
        Handle* h = handle(fd);
        if (!h) return fail(EBADF);
        describe(*h->node, st);
        return 0;
    }

private:
    static int fail(int err)
    {
        errno = err;
        return -1;
    }
    // The plain pointer is good only while lock_ is held, since nothing but the map's share keeps
    // the handle alive.
    Handle* handle(int fd) { return shared_handle(fd).get(); }
    std::shared_ptr<Handle> shared_handle(int fd)
    {
        auto it = handles_.find(fd);
        return it == handles_.end() ? nullptr : it->second;
    }
    Camera& camera_of(const Node& node) { return *cameras_[node.camera]; }

    const Layout layout_;
    const EventLog log_;
    const SharedState state_;
    std::mutex lock_;
    std::vector<std::unique_ptr<Camera>> cameras_;
    // Descriptors made by dup are separate keys to one shared Handle.
    std::map<int, std::shared_ptr<Handle>> handles_;
    std::map<uintptr_t, Mapping> mappings_;
};

// Built on first use and never destroyed: late closes may still reach it
// while the process exits.
Emulation& emulation()
{
    // The language builds a local static once, even if several threads make the first call
    // together.
    static Emulation* const instance = new Emulation;
    return *instance;
}

}  // namespace

// A sysfs attribute: its text in a file of its own, read from the start.
int open_sysfs(const char* path, int flags)
{
    // The text is made at the open, so a descriptor keeps the value of that moment and a new open
    // is needed to see a later one.
    const std::optional<std::string> text = sysfs_file(emulation().layout(), path);
    const Node* node = sysfs_node(emulation().layout(), path);
    // An attribute that belongs to a node vanishes with its camera; one with no node needs only
    // its text.
    if (!text || (node && !emulation().present(*node))) {
        errno = ENOENT;
        return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    // This is an ordinary descriptor, not marked as emulated: reads, seeks and the close go to the
    // C library with no help from here.
    const int fd = memfd_create("sysfs", (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
    if (fd < 0) return -1;
    // The write leaves the position at the end, where a first read would find nothing, so it is
    // moved back to 0.
    if (libc_write(fd, text->data(), text->size()) != static_cast<ssize_t>(text->size())
        || lseek(fd, 0, SEEK_SET) != 0) {
        libc_close(fd);
        errno = EIO;
        return -1;
    }
    return fd;
}

namespace {

bool is_link(const char* path) { return std::strncmp(path, "/dev/v4l/", 9) == 0; }

// The node at an emulated path while it is there: null once unplugged.
const Node* present_node_at(const char* path)
{
    const Node* node = emulation().layout().node_at(path);
    return node && emulation().present(*node) ? node : nullptr;
}

// udev's links point two folders up: ../../videoN.
std::string link_target(const Node& node) { return "../../video" + std::to_string(node.number); }

}  // namespace
}  // namespace webcam

using webcam::emulation;

extern "C" {

// Unplugged nodes are still owned. The open then fails with ENOENT here instead of reaching a real
// device of the same name.
int webcam_owns_path(const char* path)
{
    // Most paths of a process are not under /dev or /sys: those never build the emulation.
    if (webcam::under_sys(path)) return webcam::sysfs_file(emulation().layout(), path).has_value();
    if (!path || std::strncmp(path, "/dev/", 5) != 0) return 0;
    return emulation().layout().node_at(path) != nullptr;
}

// The range check comes first, so -1 from a failed call is simply not owned and never indexes the
// table.
int webcam_owns_fd(int fd) { return fd >= 0 && fd < webcam::kMaxFd && webcam::g_emulated_fd[fd]; }

int webcam_has_mappings(void) { return webcam::g_mappings > 0; }

int webcam_has_open_nodes(void) { return webcam::g_open > 0; }

int webcam_listens_for_events(void) { return webcam::events_listened() > 0; }

int webcam_open(const char* path, int flags)
{
    if (webcam::under_sys(path)) return webcam::open_sysfs(path, flags);
    const webcam::Node* node = webcam::present_node_at(path);
    if (!node) {
        errno = ENOENT;
        return -1;
    }
    return emulation().open(*node, flags);
}

int webcam_close(int fd) { return emulation().close(fd); }

void webcam_duplicated(int fd, int copy) { emulation().duplicated(fd, copy); }

void webcam_closed_by_dup(int fd)
{
    // Asked first, so that an ordinary descriptor does not build the emulation.
    if (webcam_owns_fd(fd)) emulation().close_bookkeeping(fd);
}

short webcam_poll_events(int fd, short revents, short requested)
{
    return emulation().poll_events(fd, revents, requested);
}

int webcam_is_dev_folder(const char* path)
{
    return path && (!std::strcmp(path, "/dev") || !std::strcmp(path, "/dev/"));
}

int webcam_dev_entry(int index, char* name, size_t size)
{
    // The nodes still there, in order.
    for (const webcam::Node& node : emulation().layout().nodes) {
        if (!emulation().present(node)) continue;
        // The index counts present nodes only. With video0 and video2 there and video1 gone, index
        // 1 is video2 and index 2 gives 0.
        if (index-- == 0) {
            std::snprintf(name, size, "video%d", node.number);
            return 1;
        }
    }
    return 0;
}

// Presence is not asked: a real entry stays hidden even after the emulated camera of that name is
// pulled out.
int webcam_hides_dev_entry(const char* name)
{
    const std::string path = std::string("/dev/") + name;
    return emulation().layout().node_at(path.c_str()) != nullptr;
}

int webcam_ioctl(int fd, unsigned long request, void* arg)
{
    return emulation().ioctl(fd, request, arg);
}

void* webcam_mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    return emulation().mmap(address, length, prot, flags, fd, offset);
}

void webcam_unmapping(void* address, size_t) { emulation().unmapping(address); }

int webcam_stat(const char* path, struct stat* st, int follow)
{
    if (webcam::under_sys(path)) {
        const webcam::Node* node = webcam::sysfs_node(emulation().layout(), path);
        if (node && !emulation().present(*node)) {
            errno = ENOENT;
            return -1;
        }
        // sysfs attributes: read-only files of a page.
        std::memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0444;
        st->st_size = 4096;
        st->st_nlink = 1;
        st->st_blksize = 4096;
        return 0;
    }
    const webcam::Node* node = webcam::present_node_at(path);
    if (!node) {
        errno = ENOENT;
        return -1;
    }
    emulation().describe(*node, *st);
    // The link itself is described, its size being the length of its target: 12 for ../../video0.
    // A stat that follows links keeps the node's description.
    if (!follow && webcam::is_link(path)) {
        st->st_mode = S_IFLNK | 0777;
        st->st_rdev = 0;
        st->st_size = static_cast<off_t>(webcam::link_target(*node).size());
    }
    return 0;
}

int webcam_fstat(int fd, struct stat* st) { return emulation().fstat(fd, *st); }

int webcam_access(const char* path)
{
    // The nodes are the video group's, and the user is taken to be in it.
    if (webcam::under_sys(path) || webcam::present_node_at(path)) return 0;
    errno = ENOENT;
    return -1;
}

ssize_t webcam_readlink(const char* path, char* buffer, size_t size)
{
    const webcam::Node* node = webcam::present_node_at(path);
    if (!node || !webcam::is_link(path)) {
        errno = node ? EINVAL : ENOENT;
        return -1;
    }
    const std::string target = webcam::link_target(*node);
    // As readlink does, the target is cut to the buffer and no terminating null is added: a size
    // of 5 gets "../..".
    const std::size_t n = target.size() < size ? target.size() : size;
    std::memcpy(buffer, target.data(), n);
    return static_cast<ssize_t>(n);
}

}  // extern "C"
