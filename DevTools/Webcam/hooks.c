// Stand-ins for the C library's calls on files, loaded ahead of it with
// LD_PRELOAD: calls on emulated nodes go to the emulation, every other call
// to the C library untouched. OpenCV's V4L2 backend opens, ioctls, mmaps,
// munmaps and closes; finding nodes takes stat and access, and V4L2's own
// tools read sysfs and list /dev. An emulated node's descriptor is a real
// eventfd, so that select and epoll wait on it; poll and select are
// stood in for only to add what an eventfd cannot say (POLLERR, POLLPRI).
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "DevTools/Webcam/emulation.h"
#include "DevTools/Webcam/libc.h"
#include "DevTools/preload.h"

// --- the emulation's own files -------------------------------------------

int libc_open(const char* path, int flags, mode_t mode)
{
    NEXT(int, "open", const char*, int, ...);
    return real(path, flags, mode);
}
int libc_close(int fd)
{
    NEXT(int, "close", int);
    return real(fd);
}
ssize_t libc_read(int fd, void* buffer, size_t size)
{
    NEXT(ssize_t, "read", int, void*, size_t);
    return real(fd, buffer, size);
}
ssize_t libc_write(int fd, const void* buffer, size_t size)
{
    NEXT(ssize_t, "write", int, const void*, size_t);
    return real(fd, buffer, size);
}
void* libc_mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    NEXT(void*, "mmap", void*, size_t, int, int, int, off_t);
    return real(address, length, prot, flags, fd, offset);
}
int libc_munmap(void* address, size_t length)
{
    NEXT(int, "munmap", void*, size_t);
    return real(address, length);
}
int libc_poll(struct pollfd* fds, unsigned long n, int timeout)
{
    NEXT(int, "poll", struct pollfd*, unsigned long, int);
    return real(fds, n, timeout);
}

// --- opening ---------------------------------------------------------------

EXPORT int open(const char* path, int flags, ...)
{
    // Callers pass a mode only with flags that may create a file. An emulated open creates none,
    // so the mode matters only to the C library.
    OPEN_MODE(flags, mode);
    // An owned path never falls through to the C library, even when the emulated open fails, so a
    // real device of that name is not opened by accident.
    if (webcam_owns_path(path)) return webcam_open(path, flags);
    NEXT(int, "open", const char*, int, ...);
    return real(path, flags, mode);
}
EXPORT int open64(const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
    if (webcam_owns_path(path)) return webcam_open(path, flags);
    NEXT(int, "open64", const char*, int, ...);
    return real(path, flags, mode);
}
// What _FORTIFY_SOURCE turns a two-argument open into.
EXPORT int __open_2(const char* path, int flags)
{
    if (webcam_owns_path(path)) return webcam_open(path, flags);
    NEXT(int, "__open_2", const char*, int);
    return real(path, flags);
}
EXPORT int __open64_2(const char* path, int flags)
{
    if (webcam_owns_path(path)) return webcam_open(path, flags);
    NEXT(int, "__open64_2", const char*, int);
    return real(path, flags);
}

// An absolute path, or one from the working directory, names the same node.
static int owned_at(int dirfd, const char* path)
{
    // The kernel ignores dirfd for an absolute path, so /dev/video0 is emulated whatever dirfd is.
    // A path relative to another folder's descriptor goes to the C library. A null path is ruled
    // out before its first character is read.
    return path && (path[0] == '/' || dirfd == AT_FDCWD) && webcam_owns_path(path);
}

EXPORT int openat(int dirfd, const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
    if (owned_at(dirfd, path)) return webcam_open(path, flags);
    NEXT(int, "openat", int, const char*, int, ...);
    return real(dirfd, path, flags, mode);
}
EXPORT int openat64(int dirfd, const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
    if (owned_at(dirfd, path)) return webcam_open(path, flags);
    NEXT(int, "openat64", int, const char*, int, ...);
    return real(dirfd, path, flags, mode);
}
EXPORT int __openat_2(int dirfd, const char* path, int flags)
{
    if (owned_at(dirfd, path)) return webcam_open(path, flags);
    NEXT(int, "__openat_2", int, const char*, int);
    return real(dirfd, path, flags);
}
EXPORT int __openat64_2(int dirfd, const char* path, int flags)
{
    if (owned_at(dirfd, path)) return webcam_open(path, flags);
    NEXT(int, "__openat64_2", int, const char*, int);
    return real(dirfd, path, flags);
}

// --- using and closing -------------------------------------------------------

EXPORT int close(int fd)
{
    // webcam_close makes the real close as well, after its bookkeeping, so the descriptor is
    // closed once on either path.
    if (webcam_owns_fd(fd)) return webcam_close(fd);
    return libc_close(fd);
}

// The third argument is taken as a pointer whatever the request. V4L2 requests pass the address of
// a struct, and for others the value is handed on as it came.
EXPORT int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (webcam_owns_fd(fd)) return webcam_ioctl(fd, request, arg);
    NEXT(int, "ioctl", int, unsigned long, ...);
    return real(fd, request, arg);
}

// uvcvideo has no read() or write(): the node streams through buffers only.
EXPORT ssize_t read(int fd, void* buffer, size_t size)
{
    // Let through, a read would return the eventfd's 8-byte counter and use up the readiness that
    // a waiting program depends on.
    if (webcam_owns_fd(fd)) {
        errno = EINVAL;
        return -1;
    }
    return libc_read(fd, buffer, size);
}
EXPORT ssize_t write(int fd, const void* buffer, size_t size)
{
    // A write let through would raise the eventfd's counter and make the node look readable with
    // no frame behind it.
    if (webcam_owns_fd(fd)) {
        errno = EINVAL;
        return -1;
    }
    return libc_write(fd, buffer, size);
}

EXPORT void* mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    // An anonymous mapping has no file, and its fd is to be ignored, so it is not looked up.
    if (!(flags & MAP_ANONYMOUS) && webcam_owns_fd(fd))
        return webcam_mmap(address, length, prot, flags, fd, offset);
    return libc_mmap(address, length, prot, flags, fd, offset);
}
EXPORT void* mmap64(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap(address, length, prot, flags, fd, offset);
}
EXPORT int munmap(void* address, size_t length)
{
    // The count spares the process's other unmaps the emulation's lock. The bookkeeping comes
    // before the real unmap because the address may be handed to another thread's mmap as soon as
    // it is free.
    if (webcam_has_mappings()) webcam_unmapping(address, length);
    return libc_munmap(address, length);
}

// --- finding nodes -------------------------------------------------------------

EXPORT int stat(const char* path, struct stat* st)
{
    if (webcam_owns_path(path)) return webcam_stat(path, st, 1);
    NEXT(int, "stat", const char*, struct stat*);
    return real(path, st);
}
EXPORT int stat64(const char* path, struct stat64* st)
{
    // The cast relies on struct stat and struct stat64 having one layout, as they do on 64-bit
    // Linux.
    if (webcam_owns_path(path)) return webcam_stat(path, (struct stat*)st, 1);
    NEXT(int, "stat64", const char*, struct stat64*);
    return real(path, st);
}
EXPORT int lstat(const char* path, struct stat* st)
{
    // The 0 asks for the link itself: a /dev/v4l path answers as a symbolic link here and as the
    // device in stat.
    if (webcam_owns_path(path)) return webcam_stat(path, st, 0);
    NEXT(int, "lstat", const char*, struct stat*);
    return real(path, st);
}
EXPORT int lstat64(const char* path, struct stat64* st)
{
    if (webcam_owns_path(path)) return webcam_stat(path, (struct stat*)st, 0);
    NEXT(int, "lstat64", const char*, struct stat64*);
    return real(path, st);
}
EXPORT int fstat(int fd, struct stat* st)
{
    // Without this a program would be told about the eventfd, and a check that the descriptor is a
    // character device would fail.
    if (webcam_owns_fd(fd)) return webcam_fstat(fd, st);
    NEXT(int, "fstat", int, struct stat*);
    return real(fd, st);
}
EXPORT int fstat64(int fd, struct stat64* st)
{
    if (webcam_owns_fd(fd)) return webcam_fstat(fd, (struct stat*)st);
    NEXT(int, "fstat64", int, struct stat64*);
    return real(fd, st);
}
EXPORT int fstatat(int dirfd, const char* path, struct stat* st, int flags)
{
    // The flag says not to follow while the argument says to follow, hence the negation.
    if (owned_at(dirfd, path)) return webcam_stat(path, st, !(flags & AT_SYMLINK_NOFOLLOW));
    NEXT(int, "fstatat", int, const char*, struct stat*, int);
    return real(dirfd, path, st, flags);
}
EXPORT int fstatat64(int dirfd, const char* path, struct stat64* st, int flags)
{
    if (owned_at(dirfd, path))
        return webcam_stat(path, (struct stat*)st, !(flags & AT_SYMLINK_NOFOLLOW));
    NEXT(int, "fstatat64", int, const char*, struct stat64*, int);
    return real(dirfd, path, st, flags);
}
// The names programs built against glibc before 2.33 call stat by.
EXPORT int __xstat(int version, const char* path, struct stat* st)
{
    // The version names the struct layout the caller was built with. It matters only to the C
    // library's own function.
    if (webcam_owns_path(path)) return webcam_stat(path, st, 1);
    NEXT(int, "__xstat", int, const char*, struct stat*);
    return real(version, path, st);
}
EXPORT int __xstat64(int version, const char* path, struct stat64* st)
{
    if (webcam_owns_path(path)) return webcam_stat(path, (struct stat*)st, 1);
    NEXT(int, "__xstat64", int, const char*, struct stat64*);
    return real(version, path, st);
}
EXPORT int __lxstat(int version, const char* path, struct stat* st)
{
    if (webcam_owns_path(path)) return webcam_stat(path, st, 0);
    NEXT(int, "__lxstat", int, const char*, struct stat*);
    return real(version, path, st);
}
EXPORT int __lxstat64(int version, const char* path, struct stat64* st)
{
    if (webcam_owns_path(path)) return webcam_stat(path, (struct stat*)st, 0);
    NEXT(int, "__lxstat64", int, const char*, struct stat64*);
    return real(version, path, st);
}
EXPORT int access(const char* path, int mode)
{
    if (webcam_owns_path(path)) return webcam_access(path);
    NEXT(int, "access", const char*, int);
    return real(path, mode);
}
EXPORT int faccessat(int dirfd, const char* path, int mode, int flags)
{
    if (owned_at(dirfd, path)) return webcam_access(path);
    NEXT(int, "faccessat", int, const char*, int, int);
    return real(dirfd, path, mode, flags);
}
EXPORT ssize_t readlink(const char* path, char* buffer, size_t size)
{
    if (webcam_owns_path(path)) return webcam_readlink(path, buffer, size);
    NEXT(ssize_t, "readlink", const char*, char*, size_t);
    return real(path, buffer, size);
}

// statx, as ls and stat(1) call it.
static void to_statx(const struct stat* st, struct statx* x)
{
    // Starting from zero leaves what struct stat has no value for, such as the birth time, at 0.
    // The inode and the times are not copied over either.
    memset(x, 0, sizeof *x);
    x->stx_mask = STATX_BASIC_STATS;
    x->stx_blksize = (unsigned)st->st_blksize;
    x->stx_nlink = (unsigned)st->st_nlink;
    x->stx_uid = st->st_uid;
    x->stx_gid = st->st_gid;
    x->stx_mode = (unsigned short)st->st_mode;
    x->stx_size = (unsigned long long)st->st_size;
    // statx holds the device as two numbers, so the packed one is split: /dev/video2 gives minor
    // 2.
    x->stx_rdev_major = major(st->st_rdev);
    x->stx_rdev_minor = minor(st->st_rdev);
}
EXPORT int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* x)
{
    struct stat st;
    const char* const name = path;  // statx's header says non-null; callers may still pass null
    // An empty path with AT_EMPTY_PATH asks about the descriptor itself, which is fstat spelled as
    // statx. The null check comes first because the next test reads through the pointer.
    if (name && !*name && (flags & AT_EMPTY_PATH) && webcam_owns_fd(dirfd)) {
        if (webcam_fstat(dirfd, &st) != 0) return -1;
        to_statx(&st, x);
        return 0;
    }
    if (owned_at(dirfd, path)) {
        if (webcam_stat(path, &st, !(flags & AT_SYMLINK_NOFOLLOW)) != 0) return -1;
        to_statx(&st, x);
        return 0;
    }
    NEXT(int, "statx", int, const char*, int, unsigned int, struct statx*);
    return real(dirfd, path, flags, mask, x);
}

// --- streams and copies of descriptors -----------------------------------------

static int flags_of_mode(const char* mode)
{
    // A plus sign wins over the first letter: "r+" is O_RDWR, "re" is O_RDONLY with O_CLOEXEC, and
    // "w" or "a" is O_WRONLY. No creating or truncating flags are added, since emulated files are
    // never made by an open.
    int flags = strchr(mode, '+') ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (strchr(mode, 'e')) flags |= O_CLOEXEC;
    return flags;
}
static FILE* open_stream(const char* path, const char* mode)
{
    const int fd = webcam_open(path, flags_of_mode(mode));
    if (fd < 0) return NULL;
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}
EXPORT FILE* fopen(const char* path, const char* mode)
{
    if (webcam_owns_path(path)) return open_stream(path, mode);
    NEXT(FILE*, "fopen", const char*, const char*);
    return real(path, mode);
}
EXPORT FILE* fopen64(const char* path, const char* mode)
{
    if (webcam_owns_path(path)) return open_stream(path, mode);
    NEXT(FILE*, "fopen64", const char*, const char*);
    return real(path, mode);
}

EXPORT int dup(int fd)
{
    NEXT(int, "dup", int);
    const int copy = real(fd);
    // The copy can be filed only after the real call, which is what picks its number. Until it is
    // filed, calls on the copy would be taken for calls on a plain eventfd.
    if (copy >= 0 && webcam_owns_fd(fd)) webcam_duplicated(fd, copy);
    return copy;
}
// Negative flags mean plain dup2. The two are kept apart because they differ when fd equals onto:
// dup2 returns the descriptor, while dup3 fails with EINVAL.
static int dup_onto(int fd, int onto, int flags)
{
    NEXT(int, "dup3", int, int, int);
    NEXT_AS(dup2_real, int, "dup2", int, int);
    // The descriptor replaced was closed: an emulated one's file goes too.
    if (fd != onto && webcam_owns_fd(onto)) webcam_closed_by_dup(onto);
    const int copy = flags < 0 ? dup2_real(fd, onto) : real(fd, onto, flags);
    // A dup2 of a descriptor onto itself must not be filed: webcam_duplicated first forgets
    // whatever is at the copy's number, which here would be the open file itself.
    if (copy >= 0 && copy != fd && webcam_owns_fd(fd)) webcam_duplicated(fd, copy);
    return copy;
}
EXPORT int dup2(int fd, int onto) { return dup_onto(fd, onto, -1); }
EXPORT int dup3(int fd, int onto, int flags) { return dup_onto(fd, onto, flags); }

static int fcntl_with(const char* name, int fd, int command, va_list args)
{
    NEXT(int, name, int, int, ...);
    // Every command's argument fits a pointer: ints, flags and structs by address.
    void* arg = va_arg(args, void*);
    const int answer = real(fd, command, arg);
    // Only these two commands answer with a new descriptor. Other answers are plain values:
    // F_GETFL on a read-write file may give 2, which must not be filed as descriptor 2.
    if (answer >= 0 && (command == F_DUPFD || command == F_DUPFD_CLOEXEC) && webcam_owns_fd(fd))
        webcam_duplicated(fd, answer);
    return answer;
}
EXPORT int fcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    const int answer = fcntl_with("fcntl", fd, command, args);
    va_end(args);
    return answer;
}
EXPORT int fcntl64(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    const int answer = fcntl_with("fcntl64", fd, command, args);
    va_end(args);
    return answer;
}

// --- waiting -----------------------------------------------------------------------

static void amend(struct pollfd* fds, nfds_t n, int* ready)
{
    // Corrects each emulated entry and keeps the count equal to the entries with something in
    // revents, which is what poll returns. An entry at 0 that gains POLLERR adds one; an entry
    // whose POLLIN is taken away subtracts one.
    for (nfds_t i = 0; i < n; ++i) {
        if (!webcam_owns_fd(fds[i].fd)) continue;
        const short was = fds[i].revents;
        // poll reports errors, hang-ups and bad descriptors even when they were not asked for, so
        // these three pass the mask beside the requested events.
        fds[i].revents = (short)(webcam_poll_events(fds[i].fd, was, fds[i].events)
                                 & (fds[i].events | POLLERR | POLLHUP | POLLNVAL));
        if (!was && fds[i].revents) ++*ready;
        if (was && !fds[i].revents) --*ready;
    }
}
// Whether any descriptor asked about is emulated and has something the
// eventfd cannot show: then the wait must not block.
static int anything_hidden(struct pollfd* fds, nfds_t n)
{
    // The emulation is given an empty answer from the eventfd, so whatever comes back is its own
    // addition. POLLERR counts whether or not the caller asked for it.
    for (nfds_t i = 0; i < n; ++i)
        if (webcam_owns_fd(fds[i].fd)
            && (webcam_poll_events(fds[i].fd, 0, fds[i].events) & (fds[i].events | POLLERR)))
            return 1;
    return 0;
}
// A control set in another process of the run reaches a file only when it
// looks (another process cannot wake its descriptor): while it listens for
// events, a wait is cut into slices of this many ms, and looks between them.
#define SLICE_MS 50
// While the process listens, a wait of 120 ms or an endless one becomes 50, and a wait of 30 stays
// 30. Otherwise the timeout is used whole.
static int slice_of(int timeout)
{
    return webcam_listens_for_events() && (timeout < 0 || timeout > SLICE_MS) ? SLICE_MS : timeout;
}
// An endless wait stays endless. A finite one never drops below 0, as a slice is no longer than
// what remains: 120 goes to 70, then 20, and the last slice is 20.
static int rest_after(int timeout, int slice) { return timeout < 0 ? timeout : timeout - slice; }

EXPORT int poll(struct pollfd* fds, nfds_t n, int timeout)
{
    NEXT(int, "poll", struct pollfd*, nfds_t, int);
    // With no node open there is nothing to correct, and the program's wait goes through in one
    // piece.
    if (!webcam_has_open_nodes()) return real(fds, n, timeout);
    for (;;) {
        // The real poll cannot see what is hidden and would sleep on it. At 0 it only samples the
        // descriptors, and amend then adds the rest.
        if (anything_hidden(fds, n)) timeout = 0;
        const int slice = slice_of(timeout);
        int ready = real(fds, n, slice);
        if (ready >= 0) amend(fds, n, &ready);
        // Anything ready, or an error, ends the wait. So does a slice that was all the time left;
        // after a shorter one the loop looks again.
        if (ready != 0 || slice == timeout) return ready;
        timeout = rest_after(timeout, slice);
    }
}
// The name _FORTIFY_SOURCE gives a poll call.
EXPORT int __poll_chk(struct pollfd* fds, nfds_t n, int timeout, size_t size)
{
    (void)size;
    return poll(fds, n, timeout);
}
EXPORT int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask)
{
    NEXT(int, "ppoll", struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
    if (!webcam_has_open_nodes()) return real(fds, n, timeout, mask);
    // A null timeout waits without end, which is -1 here. Others become whole milliseconds: 2 s
    // and 500000000 ns make 2500.
    int ms = timeout ? (int)(timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000) : -1;
    for (;;) {
        if (anything_hidden(fds, n)) ms = 0;
        const int slice = slice_of(ms);
        // The milliseconds are split back into seconds and nanoseconds: 1250 becomes 1 s and
        // 250000000 ns. For an endless slice this value is not used and NULL is passed below.
        const struct timespec wait = {slice / 1000, (slice % 1000) * 1000000L};
        // The mask goes with each slice, so the caller's signals are let in or held back during
        // every part of the wait.
        int ready = real(fds, n, slice < 0 ? NULL : &wait, mask);
        if (ready >= 0) amend(fds, n, &ready);
        if (ready != 0 || slice == ms) return ready;
        ms = rest_after(ms, slice);
    }
}
// select's exceptional set is poll's POLLPRI: a waiting event.
static int events_waiting(int n, fd_set* except)
{
    // The null test sits in the loop's condition, so a missing set gives 0. Descriptors from
    // FD_SETSIZE up do not fit an fd_set and are not looked at.
    int found = 0;
    for (int fd = 0; except && fd < n && fd < FD_SETSIZE; ++fd)
        if (FD_ISSET(fd, except) && webcam_owns_fd(fd)
            && (webcam_poll_events(fd, 0, POLLPRI) & POLLPRI))
            ++found;
    return found;
}
static void keep_events(int n, fd_set* except, fd_set* kept)
{
    // Notes which asked-for nodes have an event before the real select runs, because that call
    // clears their bits: an eventfd has no exceptional state to report.
    FD_ZERO(kept);
    for (int fd = 0; except && fd < n && fd < FD_SETSIZE; ++fd)
        if (FD_ISSET(fd, except) && webcam_owns_fd(fd)
            && (webcam_poll_events(fd, 0, POLLPRI) & POLLPRI))
            FD_SET(fd, kept);
}
EXPORT int select(int n, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout)
{
    NEXT(int, "select", int, fd_set*, fd_set*, fd_set*, struct timeval*);
    // The emulation only adds to the exceptional set. A caller without one gets the C library's
    // select, where the eventfd itself shows readiness to read.
    if (!webcam_has_open_nodes() || !except) return real(n, read, write, except, timeout);
    int ms = timeout ? (int)(timeout->tv_sec * 1000 + timeout->tv_usec / 1000) : -1;
    // select overwrites its sets with the answer, so the question is kept and put back before each
    // slice. Otherwise the second slice would ask about nothing.
    const fd_set read_asked = read ? *read : (fd_set){0},
                 write_asked = write ? *write : (fd_set){0}, except_asked = *except;
    for (;;) {
        if (read) *read = read_asked;
        if (write) *write = write_asked;
        *except = except_asked;
        fd_set kept;
        keep_events(n, except, &kept);
        if (events_waiting(n, except)) ms = 0;
        const int slice = slice_of(ms);
        struct timeval wait = {slice / 1000, (slice % 1000) * 1000};
        int ready = real(n, read, write, except, slice < 0 ? NULL : &wait);
        if (ready < 0) return ready;
        // Puts back the events noted before the call. select returns the number of bits set over
        // all its sets, so each bit added raises the count, and a bit already there is not counted
        // twice.
        for (int fd = 0; fd < n && fd < FD_SETSIZE; ++fd)
            if (FD_ISSET(fd, &kept) && !FD_ISSET(fd, except)) {
                FD_SET(fd, except);
                ++ready;
            }
        if (ready != 0 || slice == ms) {
            // Linux's select leaves the unslept time in the caller's timeout, which is zero once
            // it runs out. The real calls were given a local copy, so it is written here.
            if (timeout && ready == 0) timeout->tv_sec = timeout->tv_usec = 0;
            return ready;
        }
        ms = rest_after(ms, slice);
    }
}

// epoll: what each epoll file watches of emulated nodes, so that its
// answers get the node's POLLERR and POLLPRI as poll's do.
#define WATCHES 64
// The entries in use are the first watch_count, in no particular order. A pair of epfd and fd
// appears once, and event is the caller's registration, whose data is what an answer must carry
// back.
static struct {
    int epfd, fd;
    struct epoll_event event;
} watches[WATCHES];
static int watch_count;
// Taken before the emulation's own lock, which webcam_poll_events takes inside the loops below.
// Code holding the emulation's lock must not wait for this one.
static pthread_mutex_t watches_lock = PTHREAD_MUTEX_INITIALIZER;

EXPORT int epoll_ctl(int epfd, int op, int fd, struct epoll_event* event)
{
    NEXT(int, "epoll_ctl", int, int, int, struct epoll_event*);
    // The kernel decides first, so a refused call leaves the table as it was.
    const int answer = real(epfd, op, fd, event);
    if (answer != 0 || !webcam_owns_fd(fd)) return answer;
    pthread_mutex_lock(&watches_lock);
    int w = 0;
    while (w < watch_count && !(watches[w].epfd == epfd && watches[w].fd == fd)) ++w;
    if (op == EPOLL_CTL_DEL) {
        // The last entry fills the gap, as order does not matter: removing entry 0 of 3 moves
        // entry 2 into its place and leaves 2.
        if (w < watch_count) watches[w] = watches[--watch_count];
    } else if (event && (w < watch_count || watch_count < WATCHES)) {
        // A new pair is appended, while a pair already there is overwritten, which is how
        // EPOLL_CTL_MOD takes effect.
        if (w == watch_count) ++watch_count;
        watches[w].epfd = epfd;
        watches[w].fd = fd;
        watches[w].event = *event;
    }
    pthread_mutex_unlock(&watches_lock);
    return answer;
}

// What poll would add to or take from the node's answer, as epoll's bits.
static unsigned epoll_answer(int fd, unsigned wanted, unsigned from_eventfd)
{
    const short asked = (short)((wanted & EPOLLIN ? POLLIN : 0) | (wanted & EPOLLOUT ? POLLOUT : 0)
                                | (wanted & EPOLLPRI ? POLLPRI : 0));
    // Only the eventfd's readable state stands for the node. An eventfd is writable almost all the
    // time, which says nothing about a camera, so that bit is not passed on.
    const short p = webcam_poll_events(fd, (short)(from_eventfd & EPOLLIN ? POLLIN : 0), asked);
    unsigned bits = 0;
    if (p & POLLIN) bits |= EPOLLIN | EPOLLRDNORM;
    if (p & POLLPRI) bits |= EPOLLPRI;
    if (p & POLLERR) bits |= EPOLLERR;
    if (p & POLLHUP) bits |= EPOLLHUP;
    // As in epoll itself, errors and hang-ups are reported unasked and the rest only if wanted: a
    // watch for EPOLLIN alone drops a waiting EPOLLPRI.
    return bits & (wanted | EPOLLERR | EPOLLHUP);
}
static int epoll_hidden(int epfd)
{
    int hidden = 0;
    pthread_mutex_lock(&watches_lock);
    // Asked as if the eventfd had said nothing, and only for priority and error: the real epoll
    // wakes up for readable frames on its own.
    for (int w = 0; w < watch_count && !hidden; ++w)
        if (watches[w].epfd == epfd && webcam_owns_fd(watches[w].fd))
            hidden =
                (epoll_answer(watches[w].fd, watches[w].event.events, 0) & (EPOLLPRI | EPOLLERR))
                != 0;
    pthread_mutex_unlock(&watches_lock);
    return hidden;
}
static int epoll_amend(int epfd, struct epoll_event* events, int max, int ready)
{
    if (ready < 0) return ready;
    pthread_mutex_lock(&watches_lock);
    for (int w = 0; w < watch_count; ++w) {
        if (watches[w].epfd != epfd || !webcam_owns_fd(watches[w].fd)) continue;
        // An epoll answer does not name its descriptor. The caller's data is all it carries, so
        // that is what ties it to a watch.
        int e = 0;
        while (e < ready && events[e].data.u64 != watches[w].event.data.u64) ++e;
        const unsigned bits =
            epoll_answer(watches[w].fd, watches[w].event.events, e < ready ? events[e].events : 0);
        // A node the kernel reported gets its corrected bits, possibly none. One it did not report
        // is appended if it has something to say and the caller's array has room.
        if (e < ready) {
            events[e].events = bits;
        } else if (bits && ready < max) {
            events[ready].events = bits;
            events[ready++].data = watches[w].event.data;
        }
    }
    // A node that has nothing after all is no answer.
    int kept = 0;
    // Closes the gaps: with 3 answers of which the second came to nothing, the third moves to
    // second place and the result is 2.
    for (int e = 0; e < ready; ++e)
        if (events[e].events) events[kept++] = events[e];
    pthread_mutex_unlock(&watches_lock);
    return kept;
}
EXPORT int epoll_wait(int epfd, struct epoll_event* events, int max, int timeout)
{
    NEXT(int, "epoll_wait", int, struct epoll_event*, int, int);
    if (!webcam_has_open_nodes()) return real(epfd, events, max, timeout);
    for (;;) {
        // With 0 the real call collects what the kernel has without sleeping, and epoll_amend adds
        // what was hidden.
        if (epoll_hidden(epfd)) timeout = 0;
        const int slice = slice_of(timeout);
        const int got = real(epfd, events, max, slice);
        const int ready = epoll_amend(epfd, events, max, got);
        // The eventfd's own readiness may have been all there was: wait on.
        if (ready != 0 || got < 0 || timeout == 0 || (got == 0 && slice == timeout)) return ready;
        // Only a slice that ran out is taken off the remaining time.
        if (got == 0) timeout = rest_after(timeout, slice);
    }
}
EXPORT int epoll_pwait(int epfd, struct epoll_event* events, int max, int timeout,
                       const sigset_t* mask)
{
    // The same loop as epoll_wait, with the caller's signal mask in force during each slice.
    NEXT(int, "epoll_pwait", int, struct epoll_event*, int, int, const sigset_t*);
    if (!webcam_has_open_nodes()) return real(epfd, events, max, timeout, mask);
    for (;;) {
        if (epoll_hidden(epfd)) timeout = 0;
        const int slice = slice_of(timeout);
        const int got = real(epfd, events, max, slice, mask);
        const int ready = epoll_amend(epfd, events, max, got);
        if (ready != 0 || got < 0 || timeout == 0 || (got == 0 && slice == timeout)) return ready;
        if (got == 0) timeout = rest_after(timeout, slice);
    }
}

// --- listing /dev ---------------------------------------------------------------

// The listings of /dev open now, and how far each is into the emulated entries.
#define LISTINGS 16
// A slot is free while dir is null. Each has its own entry, so that two listings open together do
// not overwrite each other's; like readdir's, it lasts until the next call on the same listing.
static struct {
    DIR* dir;
    int next;  // -1 while the real entries last
    struct dirent entry;
} listings[LISTINGS];
static pthread_mutex_t listings_lock = PTHREAD_MUTEX_INITIALIZER;

EXPORT DIR* opendir(const char* path)
{
    NEXT(DIR*, "opendir", const char*);
    DIR* dir = real(path);
    if (!dir || !webcam_is_dev_folder(path)) return dir;
    pthread_mutex_lock(&listings_lock);
    // Takes the first free slot and starts it on the real entries. With all 16 in use the listing
    // shows only what the C library finds.
    for (int i = 0; i < LISTINGS; ++i)
        if (!listings[i].dir) {
            listings[i].dir = dir;
            listings[i].next = -1;
            break;
        }
    pthread_mutex_unlock(&listings_lock);
    return dir;
}
static int listing_of(DIR* dir)
{
    // The caller holds listings_lock.
    for (int i = 0; i < LISTINGS; ++i)
        if (listings[i].dir == dir) return i;
    return -1;
}
static struct dirent* listed(DIR* dir, struct dirent* (*real)(DIR*))
{
    pthread_mutex_lock(&listings_lock);
    // A null dir would match a free slot, whose dir is null too, so it is not looked up.
    const int l = dir ? listing_of(dir) : -1;
    pthread_mutex_unlock(&listings_lock);
    if (l < 0) return real(dir);
    for (;;) {
        // A listing has two stages: the real entries while next is negative, then the emulated
        // ones, with next as the index of the one to show.
        if (listings[l].next < 0) {
            struct dirent* e = real(dir);
            if (!e) {
                // The end of the real entries is not reported. The loop goes round and answers
                // with the first emulated one.
                listings[l].next = 0;
                continue;
            }
            // A real node of the same name is the emulated one's, shown once.
            if (webcam_hides_dev_entry(e->d_name)) continue;
            return e;
        }
        struct dirent* e = &listings[l].entry;
        memset(e, 0, sizeof *e);
        // Past the last node next stays where it is, so further calls keep answering NULL.
        if (!webcam_dev_entry(listings[l].next, e->d_name, sizeof e->d_name)) return NULL;
        // The nodes get inode numbers 1000, 1001 and on. They must not be 0, which some programs
        // take for a deleted entry and skip.
        e->d_ino = (ino_t)(1000 + listings[l].next++);
        e->d_type = DT_CHR;
        e->d_reclen = sizeof *e;
        return e;
    }
}
EXPORT struct dirent* readdir(DIR* dir)
{
    NEXT(struct dirent*, "readdir", DIR*);
    return listed(dir, real);
}
EXPORT struct dirent64* readdir64(DIR* dir)
{
    // Declared with struct dirent so that both names can share listed(). The cast back relies on
    // the two structs having one layout, as on 64-bit Linux.
    NEXT(struct dirent*, "readdir64", DIR*);
    return (struct dirent64*)listed(dir, real);
}
EXPORT int closedir(DIR* dir)
{
    pthread_mutex_lock(&listings_lock);
    const int l = listing_of(dir);
    // The slot is freed before the real close. Afterwards another thread's opendir could be given
    // the same address, and freeing by address would then drop its listing.
    if (l >= 0) listings[l].dir = NULL;
    pthread_mutex_unlock(&listings_lock);
    NEXT(int, "closedir", DIR*);
    return real(dir);
}
