// Loading the viewer's image exactly as the file stores it.
#pragma once

#include <opencv2/core.hpp>

// The image at `path` with its own channels (alpha included) and bit depth;
// empty when the file is missing, unreadable, not a regular file or not a
// decodable image.
cv::Mat load_image(const char* path);
