// The frame file: the window shows each annotated frame only after it has
// gone to a JPEG file on disk and been read back from there.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <SFML/Graphics/Texture.hpp>

class FrameFile {
public:
    explicit FrameFile(std::string path);
    ~FrameFile();
    FrameFile(const FrameFile&) = delete;
    FrameFile& operator=(const FrameFile&) = delete;

    // Encodes frame as JPEG with the library's default parameters into a
    // fresh file beside the frame file, then renames it over the frame file,
    // which so always holds a whole picture (a symbolic link there is
    // replaced, not followed). False, with the frame file as it was, when
    // any step fails.
    bool write(const cv::Mat& frame);

    // Reads the frame file back into texture, updated in place (created only
    // when its size changes). False when the file cannot be read or decoded.
    bool read_into(sf::Texture& texture);

private:
    bool encode(const cv::Mat& frame);

    std::string path_, temp_template_;
    unsigned file_mode_;
    void* encoder_;
    void* decoder_;
    // Kept from frame to frame.
    std::vector<uchar> encoded_, read_back_, rgba_;
    std::size_t encoded_size_ = 0;  // of encoded_, the last picture's bytes
};
