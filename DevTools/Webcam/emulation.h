// Between the C library's stand-ins (hooks.c) and the emulated cameras.
// Each call answers as the C library would: -1 with errno on failure.
#pragma once

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// Whether `path` names an emulated node or one of its /dev/v4l links.
int webcam_owns_path(const char* path);
// Whether `fd` is an open emulated node; cheap, for every call of the process.
int webcam_owns_fd(int fd);
// Whether any emulated node is open now; cheap.
int webcam_has_open_nodes(void);
// Whether a file of this process listens for control events; cheap.
int webcam_listens_for_events(void);
// Whether any emulated buffer is mapped now; cheap.
int webcam_has_mappings(void);

// Opens an emulated node or sysfs attribute.
int webcam_open(const char* path, int flags);
int webcam_close(int fd);
// `copy` is now a descriptor on the open file of emulated `fd`.
void webcam_duplicated(int fd, int copy);
// `fd` is about to be closed by a dup2 onto it: its bookkeeping goes.
void webcam_closed_by_dup(int fd);
// An emulated descriptor's poll answer to a wait for `requested`, from what
// its eventfd said.
short webcam_poll_events(int fd, short revents, short requested);
// A listing of /dev shows the emulated nodes: whether `path` is /dev, the
// name of emulated entry `index` (0 past the last), and whether a real
// entry `name` is one the emulation stands in for.
int webcam_is_dev_folder(const char* path);
int webcam_dev_entry(int index, char* name, size_t size);
int webcam_hides_dev_entry(const char* name);
int webcam_ioctl(int fd, unsigned long request, void* arg);
void* webcam_mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset);
// Bookkeeping before the C library unmaps.
void webcam_unmapping(void* address, size_t length);
// stat of an emulated path; follow: 0 describes a link itself.
int webcam_stat(const char* path, struct stat* st, int follow);
int webcam_fstat(int fd, struct stat* st);
// access of an emulated path: the nodes are the video group's, and the user
// is taken to be in it; an unplugged camera's nodes are gone.
int webcam_access(const char* path);
// readlink of an emulated link; -1 with EINVAL for a node.
ssize_t webcam_readlink(const char* path, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
