// The frame file: the window shows each annotated frame only after it has
// gone to a JPEG file on disk and been read back from there.
#pragma once

#include <string>
#include <vector>

#include <SFML/Graphics/Texture.hpp>
#include <opencv2/core.hpp>

#include "Code/frame_file/striped_jpeg.h"
#include "Common/file_replacer.h"

class FrameFile {
public:
    explicit FrameFile(std::string path);

    // Encodes frame as JPEG with the library's default parameters into a
    // fresh hidden file beside the frame file, created as a plain write
    // creates one (0666 less the umask), then renames it over the frame
    // file, which so always holds a whole picture (a symbolic link there is
    // replaced, not followed). False, with the frame file as it was, when
    // any step fails, a file-size limit included; write_failure() then says
    // why.
    bool write(const cv::Mat& frame);
    // The frame file's path and the system's reason for the last failed
    // write, as one line's words.
    const std::string& write_failure() const { return write_failure_; }

    // Reads the frame file back into texture, updated in place (created only
    // when its size changes). A file that holds the bytes of the last write
    // is not decoded again: its pixels were decoded band by band with the
    // encode. False when the file cannot be read or decoded.
    bool read_into(sf::Texture& texture);

private:
    bool encode(const cv::Mat& frame);
    bool failed(const std::string& why);

    std::string path_;
    FileReplacer file_;
    std::string write_failure_;
    StripedJpeg jpeg_;
    // Kept from frame to frame.
    std::vector<uchar> encoded_, read_back_;
    std::size_t encoded_size_ = 0;  // of encoded_, the last picture's bytes
};
