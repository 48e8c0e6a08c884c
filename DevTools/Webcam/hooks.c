// Stand-ins for the C library's calls on files, loaded ahead of it with
// LD_PRELOAD: calls on emulated nodes go to the emulation, every other call
// to the C library untouched. OpenCV's V4L2 backend opens, ioctls, mmaps,
// munmaps and closes; finding nodes takes stat and access. poll and select
// need no stand-in: an emulated node's descriptor is a real eventfd.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DevTools/Webcam/emulation.h"
#include "DevTools/Webcam/libc.h"

#define EXPORT __attribute__((visibility("default")))

// The next definition of `name` after this library: the C library's (or a
// sanitizer's, which then calls the C library's).
static void* next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    // The pre-2.33 stat names survive as compatibility symbols only.
    if (!f) f = dlvsym(RTLD_NEXT, name, "GLIBC_2.2.5");
    return f;
}
#define NEXT(type, name, ...)                                                                    \
    static type (*real)(__VA_ARGS__);                                                            \
    if (!real) *(void**)(&real) = next(name)

static int flags_need_mode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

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

// --- opening ---------------------------------------------------------------

#define OPEN_MODE(flags, mode)                                                                   \
    mode_t mode = 0;                                                                             \
    if (flags_need_mode(flags)) {                                                                \
        va_list args;                                                                            \
        va_start(args, flags);                                                                   \
        mode = va_arg(args, mode_t);                                                             \
        va_end(args);                                                                            \
    }

EXPORT int open(const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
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
    if (webcam_owns_fd(fd)) return webcam_close(fd);
    return libc_close(fd);
}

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
    if (webcam_owns_fd(fd)) {
        errno = EINVAL;
        return -1;
    }
    return libc_read(fd, buffer, size);
}
EXPORT ssize_t write(int fd, const void* buffer, size_t size)
{
    if (webcam_owns_fd(fd)) {
        errno = EINVAL;
        return -1;
    }
    return libc_write(fd, buffer, size);
}

EXPORT void* mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    if (!(flags & MAP_ANONYMOUS) && webcam_owns_fd(fd)) return webcam_mmap(address, length, prot, flags, fd, offset);
    return libc_mmap(address, length, prot, flags, fd, offset);
}
EXPORT void* mmap64(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap(address, length, prot, flags, fd, offset);
}
EXPORT int munmap(void* address, size_t length)
{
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
    if (webcam_owns_path(path)) return webcam_stat(path, (struct stat*)st, 1);
    NEXT(int, "stat64", const char*, struct stat64*);
    return real(path, st);
}
EXPORT int lstat(const char* path, struct stat* st)
{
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
    if (owned_at(dirfd, path)) return webcam_stat(path, st, !(flags & AT_SYMLINK_NOFOLLOW));
    NEXT(int, "fstatat", int, const char*, struct stat*, int);
    return real(dirfd, path, st, flags);
}
EXPORT int fstatat64(int dirfd, const char* path, struct stat64* st, int flags)
{
    if (owned_at(dirfd, path)) return webcam_stat(path, (struct stat*)st, !(flags & AT_SYMLINK_NOFOLLOW));
    NEXT(int, "fstatat64", int, const char*, struct stat64*, int);
    return real(dirfd, path, st, flags);
}
// The names programs built against glibc before 2.33 call stat by.
EXPORT int __xstat(int version, const char* path, struct stat* st)
{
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
    // The nodes are the video group's, and the user is taken to be in it.
    if (webcam_owns_path(path)) return 0;
    NEXT(int, "access", const char*, int);
    return real(path, mode);
}
EXPORT int faccessat(int dirfd, const char* path, int mode, int flags)
{
    if (owned_at(dirfd, path)) return 0;
    NEXT(int, "faccessat", int, const char*, int, int);
    return real(dirfd, path, mode, flags);
}
EXPORT ssize_t readlink(const char* path, char* buffer, size_t size)
{
    if (webcam_owns_path(path)) return webcam_readlink(path, buffer, size);
    NEXT(ssize_t, "readlink", const char*, char*, size_t);
    return real(path, buffer, size);
}
