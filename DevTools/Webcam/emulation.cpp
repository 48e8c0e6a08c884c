// The emulated machine: its layout and cameras, read from the environment the
// launcher sets, and the files the process has open on them.
#include "DevTools/Webcam/emulation.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "DevTools/Webcam/camera.h"
#include "DevTools/Webcam/libc.h"

namespace webcam {
namespace {

// Descriptors this high are never emulated ones (the open fails instead).
constexpr int kMaxFd = 1 << 16;
std::atomic<bool> g_emulated_fd[kMaxFd];
std::atomic<int> g_mappings{0};

// uvcvideo's character devices are V4L's: major 81, the node's number as minor.
constexpr unsigned kVideoMajor = 81;
// The "video" group of Debian, which owns the nodes.
constexpr gid_t kVideoGroup = 44;

const char* env_or(const char* name, const char* otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

struct Mapping {
    Camera* camera;
    uint64_t generation;
    int buffer;
    std::size_t length;
};

class Emulation {
public:
    Emulation()
        : layout_(layout_named(env_or("ORVISTO_WEBCAM_LAYOUT", "laptop")).value_or(*layout_named("laptop"))),
          log_(env_or("ORVISTO_WEBCAM_LOG", "")),
          state_(std::atoi(env_or("ORVISTO_WEBCAM_STATE_FD", "-1")), static_cast<int>(layout_.cameras.size()))
    {
        const std::string picture = env_or("ORVISTO_WEBCAM_PICTURE", "");
        for (int c = 0; c < static_cast<int>(layout_.cameras.size()); ++c)
            cameras_.push_back(std::make_unique<Camera>(layout_, c, lock_, log_, state_, picture));
    }

    const Layout& layout() const { return layout_; }

    int open(const Node& node, int flags)
    {
        int efd_flags = EFD_SEMAPHORE;
        if (flags & O_NONBLOCK) efd_flags |= EFD_NONBLOCK;
        if (flags & O_CLOEXEC) efd_flags |= EFD_CLOEXEC;
        const int fd = eventfd(0, efd_flags);
        if (fd < 0) return -1;
        if (fd >= kMaxFd) {
            libc_close(fd);
            errno = EMFILE;
            return -1;
        }
        std::lock_guard<std::mutex> held(lock_);
        auto handle = std::make_unique<Handle>(Handle{fd, &node});
        camera_of(node).opened(*handle);
        handles_[fd] = std::move(handle);
        g_emulated_fd[fd] = true;
        log_.write("open " + node_path(node.number));
        return fd;
    }

    int close(int fd)
    {
        {
            std::lock_guard<std::mutex> held(lock_);
            auto it = handles_.find(fd);
            if (it != handles_.end()) {
                camera_of(*it->second->node).closing(*it->second);
                handles_.erase(it);
            }
            g_emulated_fd[fd] = false;
        }
        return libc_close(fd);
    }

    int ioctl(int fd, unsigned long request, void* arg)
    {
        std::unique_lock<std::mutex> held(lock_);
        Handle* h = handle(fd);
        if (!h) return fail(EBADF);
        if (!arg) return fail(EFAULT);
        const int err = camera_of(*h->node).ioctl(*h, request, arg, held);
        return err ? fail(err) : 0;
    }

    void* mmap(void* address, std::size_t length, int prot, int flags, int fd, off_t offset)
    {
        std::lock_guard<std::mutex> held(lock_);
        Handle* h = handle(fd);
        if (!h || h->node->kind != NodeKind::video) {
            errno = h ? EINVAL : EBADF;
            return MAP_FAILED;
        }
        Camera& camera = camera_of(*h->node);
        int memory_fd = -1, buffer = -1;
        if (const int err = camera.queue().map(offset, length, prot, flags, memory_fd, buffer)) {
            errno = err;
            return MAP_FAILED;
        }
        void* at = libc_mmap(address, length, prot, flags, memory_fd, offset);
        if (at == MAP_FAILED) return at;
        mappings_[reinterpret_cast<uintptr_t>(at)] = {&camera, camera.queue().generation(), buffer, length};
        camera.queue().mapped(camera.queue().generation(), buffer, +1);
        ++g_mappings;
        return at;
    }

    void unmapping(void* address)
    {
        std::lock_guard<std::mutex> held(lock_);
        auto it = mappings_.find(reinterpret_cast<uintptr_t>(address));
        if (it == mappings_.end()) return;
        it->second.camera->queue().mapped(it->second.generation, it->second.buffer, -1);
        mappings_.erase(it);
        --g_mappings;
    }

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
    Handle* handle(int fd)
    {
        auto it = handles_.find(fd);
        return it == handles_.end() ? nullptr : it->second.get();
    }
    Camera& camera_of(const Node& node) { return *cameras_[node.camera]; }

    const Layout layout_;
    const EventLog log_;
    const SharedState state_;
    std::mutex lock_;
    std::vector<std::unique_ptr<Camera>> cameras_;
    std::map<int, std::unique_ptr<Handle>> handles_;
    std::map<uintptr_t, Mapping> mappings_;
};

// Built on first use and never destroyed: capture threads and late closes
// may still reach it while the process exits.
Emulation& emulation()
{
    static Emulation* const instance = new Emulation;
    return *instance;
}

bool is_link(const char* path) { return std::strncmp(path, "/dev/v4l/", 9) == 0; }

// udev's links point two folders up: ../../videoN.
std::string link_target(const Node& node) { return "../../video" + std::to_string(node.number); }

}  // namespace
}  // namespace webcam

using webcam::emulation;

extern "C" {

int webcam_owns_path(const char* path)
{
    // Most paths of a process are not under /dev: those never build the emulation.
    if (!path || std::strncmp(path, "/dev/", 5) != 0) return 0;
    return emulation().layout().node_at(path) != nullptr;
}

int webcam_owns_fd(int fd) { return fd >= 0 && fd < webcam::kMaxFd && webcam::g_emulated_fd[fd]; }

int webcam_has_mappings(void) { return webcam::g_mappings > 0; }

int webcam_open(const char* path, int flags)
{
    const webcam::Node* node = emulation().layout().node_at(path);
    if (!node) {
        errno = ENOENT;
        return -1;
    }
    return emulation().open(*node, flags);
}

int webcam_close(int fd) { return emulation().close(fd); }

int webcam_ioctl(int fd, unsigned long request, void* arg) { return emulation().ioctl(fd, request, arg); }

void* webcam_mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    return emulation().mmap(address, length, prot, flags, fd, offset);
}

void webcam_unmapping(void* address, size_t) { emulation().unmapping(address); }

int webcam_stat(const char* path, struct stat* st, int follow)
{
    const webcam::Node* node = emulation().layout().node_at(path);
    if (!node) {
        errno = ENOENT;
        return -1;
    }
    emulation().describe(*node, *st);
    if (!follow && webcam::is_link(path)) {
        st->st_mode = S_IFLNK | 0777;
        st->st_rdev = 0;
        st->st_size = static_cast<off_t>(webcam::link_target(*node).size());
    }
    return 0;
}

int webcam_fstat(int fd, struct stat* st) { return emulation().fstat(fd, *st); }

ssize_t webcam_readlink(const char* path, char* buffer, size_t size)
{
    const webcam::Node* node = emulation().layout().node_at(path);
    if (!node || !webcam::is_link(path)) {
        errno = EINVAL;
        return -1;
    }
    const std::string target = webcam::link_target(*node);
    const std::size_t n = target.size() < size ? target.size() : size;
    std::memcpy(buffer, target.data(), n);
    return static_cast<ssize_t>(n);
}

}  // extern "C"
