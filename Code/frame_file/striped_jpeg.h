// The frame file's JPEG, made on the library's threads. The frame is cut
// into bands of whole MCU rows; each band is encoded by TurboJPEG and at
// once decoded again for the window, on a thread of its own; the bands'
// pictures are then joined into the picture of the whole frame
// (jpeg_scan.h), byte for byte what one encode of the whole frame gives.
//
// Decoding with plain upsampling (each pixel from its own MCU's samples)
// never looks across an MCU row either, so the bands' decoded pixels are
// the joined picture's.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "Code/frame_file/jpeg_scan.h"

class StripedJpeg {
public:
    StripedJpeg();
    ~StripedJpeg();
    StripedJpeg(const StripedJpeg&) = delete;
    StripedJpeg& operator=(const StripedJpeg&) = delete;

    // Encodes an 8-bit BGR frame into out[0, size), out grown as needed:
    // the bytes cv::imencode(".jpg") gives with its defaults (quality 95,
    // 4:2:0, the accurate DCT, no optimised tables).
    bool encode(const cv::Mat& frame, std::vector<uchar>& out, std::size_t& size);

    // The picture of jpeg[0, size) as RGBA rows, width x height, decoded
    // with plain upsampling; null when it cannot be decoded. When jpeg holds
    // the bytes the last encode gave, `encoded`, the bands' pixels are
    // already there.
    const uchar* picture(const uchar* jpeg, std::size_t size, const uchar* encoded,
                         std::size_t encoded_size, int& width, int& height);

    // The last encode's bytes are no longer the caller's.
    void forget() { decoded_ = false; }

private:
    struct Band;
    bool encode_bands(const cv::Mat& frame, int bands);
    bool encode_whole(const cv::Mat& frame, std::vector<uchar>& out, std::size_t& size);

    std::vector<std::unique_ptr<Band>> bands_;
    std::vector<JpegScan> scans_;
    void* decoder_;
    std::vector<uchar> rgba_;
    int width_ = 0, height_ = 0;
    bool decoded_ = false;  // rgba_ holds the picture of the last encode
};
