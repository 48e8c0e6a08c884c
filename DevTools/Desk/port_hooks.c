/* The desk's board port for the command: its two names, /dev/ttyACM0 and
   /dev/orvisto-board, stand for the simulated board's pseudo-terminal
   (kDeskPortVariable) in every call that takes a path: the open family,
   fopen, the stat family and access. Each stand-in swaps the path and calls
   the next definition (RTLD_NEXT): another preload's or the C library's.
   The machine's real /dev is never touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DevTools/Desk/desk_env.h"
#include "DevTools/preload.h"

/* Compares whole strings, so only the two exact names are swapped: "/dev/ttyACM1" passes the
   prefix test but not the second, and a relative "ttyACM0" is left as it is. The result is either
   the caller's own pointer or one into the environment. It is used at once and must not be freed. */
static const char* port_for(const char* path)
{
    /* A null path goes on unchanged, so that the next definition deals with it as it would without
       the preload. The prefix test spares most other paths the two full comparisons. */
    if (!path || strncmp(path, "/dev/", 5) != 0) return path;
    if (strcmp(path, "/dev/ttyACM0") != 0 && strcmp(path, "/dev/orvisto-board") != 0) return path;
    const char* port = getenv(kDeskPortVariable);
    /* With the variable unset or empty, the next definition gets the name the caller gave. The
       variable is looked up at each call, so one set later in the process still counts. */
    return port && *port ? port : path;
}

EXPORT int open(const char* path, int flags, ...)
{
    /* A mode argument exists only when the flags ask for a new file (O_CREAT or O_TMPFILE), so the
       flags must be known before it is fetched. It is then passed on in every case, as open
       ignores it when nothing is created. */
    OPEN_MODE(flags, mode);
    NEXT(int, "open", const char*, int, ...);
    return real(port_for(path), flags, mode);
}
EXPORT int open64(const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
    NEXT(int, "open64", const char*, int, ...);
    return real(port_for(path), flags, mode);
}
/* The fortified headers of glibc call this form when open has no mode argument and its flags are
   not known at build time. */
EXPORT int __open_2(const char* path, int flags)
{
    NEXT(int, "__open_2", const char*, int);
    return real(port_for(path), flags);
}
EXPORT int __open64_2(const char* path, int flags)
{
    NEXT(int, "__open64_2", const char*, int);
    return real(port_for(path), flags);
}
/* The directory needs no change: openat ignores it for an absolute path. */
EXPORT int openat(int dir, const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
    NEXT(int, "openat", int, const char*, int, ...);
    return real(dir, port_for(path), flags, mode);
}
EXPORT int openat64(int dir, const char* path, int flags, ...)
{
    OPEN_MODE(flags, mode);
    NEXT(int, "openat64", int, const char*, int, ...);
    return real(dir, port_for(path), flags, mode);
}
EXPORT int __openat_2(int dir, const char* path, int flags)
{
    NEXT(int, "__openat_2", int, const char*, int);
    return real(dir, port_for(path), flags);
}
EXPORT int __openat64_2(int dir, const char* path, int flags)
{
    NEXT(int, "__openat64_2", int, const char*, int);
    return real(dir, port_for(path), flags);
}
/* fopen opens inside the C library, past any stand-in for open. */
EXPORT FILE* fopen(const char* path, const char* how)
{
    NEXT(FILE*, "fopen", const char*, const char*);
    return real(port_for(path), how);
}
EXPORT FILE* fopen64(const char* path, const char* how)
{
    NEXT(FILE*, "fopen64", const char*, const char*);
    return real(port_for(path), how);
}
/* A null path, which asks freopen to change the mode of the stream it has, passes through port_for
   untouched. */
EXPORT FILE* freopen(const char* path, const char* how, FILE* stream)
{
    NEXT(FILE*, "freopen", const char*, const char*, FILE*);
    return real(port_for(path), how, stream);
}

/* A program that checks for the board before opening it is told about the same pseudo-terminal
   that open would give it. */
EXPORT int stat(const char* path, struct stat* st)
{
    NEXT(int, "stat", const char*, struct stat*);
    return real(port_for(path), st);
}
EXPORT int stat64(const char* path, struct stat64* st)
{
    NEXT(int, "stat64", const char*, struct stat64*);
    return real(port_for(path), st);
}
EXPORT int lstat(const char* path, struct stat* st)
{
    NEXT(int, "lstat", const char*, struct stat*);
    return real(port_for(path), st);
}
EXPORT int lstat64(const char* path, struct stat64* st)
{
    NEXT(int, "lstat64", const char*, struct stat64*);
    return real(port_for(path), st);
}
EXPORT int fstatat(int dir, const char* path, struct stat* st, int flags)
{
    NEXT(int, "fstatat", int, const char*, struct stat*, int);
    return real(dir, port_for(path), st, flags);
}
EXPORT int fstatat64(int dir, const char* path, struct stat64* st, int flags)
{
    NEXT(int, "fstatat64", int, const char*, struct stat64*, int);
    return real(dir, port_for(path), st, flags);
}
EXPORT int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st)
{
    NEXT(int, "statx", int, const char*, int, unsigned, struct statx*);
    return real(dir, port_for(path), flags, mask, st);
}
/* Programs built against glibc before 2.33 call these. */
EXPORT int __xstat(int v, const char* path, struct stat* st)
{
    /* The first argument names the layout of struct stat that the caller was built with, so it has
       to be forwarded as given. */
    NEXT(int, "__xstat", int, const char*, struct stat*);
    return real(v, port_for(path), st);
}
EXPORT int __xstat64(int v, const char* path, struct stat64* st)
{
    NEXT(int, "__xstat64", int, const char*, struct stat64*);
    return real(v, port_for(path), st);
}
EXPORT int __lxstat(int v, const char* path, struct stat* st)
{
    NEXT(int, "__lxstat", int, const char*, struct stat*);
    return real(v, port_for(path), st);
}
EXPORT int __lxstat64(int v, const char* path, struct stat64* st)
{
    NEXT(int, "__lxstat64", int, const char*, struct stat64*);
    return real(v, port_for(path), st);
}
EXPORT int access(const char* path, int how)
{
    NEXT(int, "access", const char*, int);
    return real(port_for(path), how);
}
EXPORT int faccessat(int dir, const char* path, int how, int flags)
{
    NEXT(int, "faccessat", int, const char*, int, int);
    return real(dir, port_for(path), how, flags);
}
EXPORT int euidaccess(const char* path, int how)
{
    NEXT(int, "euidaccess", const char*, int);
    return real(port_for(path), how);
}
