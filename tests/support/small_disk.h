// A real file system that fills up: a tmpfs of a few pages, mounted for
// the test that needs a full disk.
#pragma once

#include <cstddef>
#include <string>

namespace support {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` (rounded up to whole pages) on a fresh
    // temporary folder; mounted() says whether that was allowed.
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted, for a skipped test to say.
    const std::string& why_not() const { return why_not_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace support
