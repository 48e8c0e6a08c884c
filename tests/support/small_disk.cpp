/*
 * Gives a test a size-limited tmpfs for the object's lifetime. A refused mount does not throw:
 * file() then names paths in the plain temporary folder, so check mounted() first.
 */
#include "tests/support/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace support {

SmallDisk::SmallDisk(std::size_t bytes)
{
    // mkdtemp overwrites the X's in place, hence a writable array.
    char name[] = "/tmp/orvisto-disk-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path_ = name;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_)
        why_not_ = "cannot mount a tmpfs on " + path_ + " (" + std::strerror(errno)
                   + "): a full disk needs mount permission";
}

SmallDisk::~SmallDisk()
{
    // Lazily: a program under test may still hold a file open there.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    rmdir(path_.c_str());
}

}  // namespace support
