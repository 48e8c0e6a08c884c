#include "load_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <opencv2/imgcodecs.hpp>

cv::Mat load_image(const char* path)
{
    // On files they cannot read, the decoders (OpenCV's log, libpng's error
    // handler) write their own complaints to standard error; the viewer
    // reports a failed load in its own words, so they are silenced here.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool muted = saved >= 0 && quiet >= 0 && dup2(quiet, STDERR_FILENO) >= 0;

    cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);

    if (muted) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
    }
    if (quiet >= 0) close(quiet);
    if (saved >= 0) close(saved);
    return image;
}
