#include "Viewer/load_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include <opencv2/imgcodecs.hpp>

namespace {

// On files they cannot read, the decoders (OpenCV's log, libpng's error
// handler) write their own complaints to standard error; the viewer reports
// a failed load in its own words, so they are silenced while it loads.
class MutedStderr {
public:
    MutedStderr()
    {
        std::fflush(stderr);
        muted_ = saved_ >= 0 && quiet_ >= 0 && dup2(quiet_, STDERR_FILENO) >= 0;
    }
    ~MutedStderr()
    {
        if (muted_) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
        }
        if (quiet_ >= 0) close(quiet_);
        if (saved_ >= 0) close(saved_);
    }
    MutedStderr(const MutedStderr&) = delete;
    MutedStderr& operator=(const MutedStderr&) = delete;

private:
    int saved_ = dup(STDERR_FILENO);
    int quiet_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    bool muted_ = false;
};

}  // namespace

cv::Mat load_image(const char* path)
{
    // Only regular files: opening a FIFO would wait for a writer forever,
    // and a device never ends.
    struct stat file;
    if (stat(path, &file) != 0 || !S_ISREG(file.st_mode)) return {};

    MutedStderr muted;
    try {
        return cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const std::exception&) {
        // A header claiming more pixels than the decoders accept, or more
        // than memory holds, makes imread throw: not an image we can open.
        return {};
    }
}
