/* What a library loaded ahead of the C library with LD_PRELOAD needs to
   stand in for its calls: the next definition of a name (another preload's,
   a sanitizer's or the C library's), and the mode argument that the open
   family takes only with some flags. Each preload that includes this gets
   its own static copies. Include it after defining _GNU_SOURCE, which
   dlvsym and O_TMPFILE need. */
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

#define EXPORT __attribute__((visibility("default")))

/* The next definition of `name` after this library. */
static inline void* next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    /* The pre-2.33 stat names survive as compatibility symbols only. */
    if (!f) f = dlvsym(RTLD_NEXT, name, "GLIBC_2.2.5");
    return f;
}
/* Declares `var` (or `real`), a pointer of the call's type, set once to the
   next definition of `name`. */
#define NEXT(type, name, ...) NEXT_AS(real, type, name, __VA_ARGS__)
#define NEXT_AS(var, type, name, ...)                                                              \
    static type (*var)(__VA_ARGS__);                                                               \
    if (!var) *(void**)(&var) = next(name)

static inline int flags_need_mode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}
/* Declares `mode`: the variadic argument after `flags` when they need one,
   else 0. */
#define OPEN_MODE(flags, mode)                                                                     \
    mode_t mode = 0;                                                                               \
    if (flags_need_mode(flags)) {                                                                  \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = va_arg(args, mode_t);                                                               \
        va_end(args);                                                                              \
    }
