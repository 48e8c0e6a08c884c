// The C library's own functions, past the emulation's stand-ins: for the
// emulation's own files, which it must never take for emulated ones.
#pragma once

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

int libc_open(const char* path, int flags, mode_t mode);
int libc_close(int fd);
ssize_t libc_read(int fd, void* buffer, size_t size);
ssize_t libc_write(int fd, const void* buffer, size_t size);
void* libc_mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset);
int libc_munmap(void* address, size_t length);
struct pollfd;
int libc_poll(struct pollfd* fds, unsigned long n, int timeout);

#ifdef __cplusplus
}
#endif
