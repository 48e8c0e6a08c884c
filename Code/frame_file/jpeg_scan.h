// Baseline JPEG pictures as TurboJPEG writes them (one interleaved scan, no
// restart markers, fixed Huffman tables), read just far enough to join the
// pictures of bands cut across a frame at MCU rows into the picture of the
// whole frame.
//
// Every MCU's coefficients depend only on the pixels of its own MCU row, so
// the bands' coefficients are the whole frame's. What differs is in the
// entropy-coded data: each band starts its DC predictions from 0 where the
// whole frame goes on from the band above, and each band ends with fill bits
// to a byte. Joining recodes each band's first DC difference of every
// component and appends the bits without the fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

// Code and length of each symbol of one Huffman table; length 0: no code.
struct HuffmanCodes {
    uint16_t code[256];
    uint8_t length[256];
};

// What joining needs of one band's picture.
struct JpegScan {
    static constexpr int kMaxComponents = 4;

    const uchar* jpeg = nullptr;  // the picture, not owned
    std::size_t header_size = 0;  // from SOI to the end of the scan header
    std::size_t height_at = 0;    // of the frame header's 16-bit height
    std::vector<uchar> bits;      // the entropy-coded data unstuffed, zeros after
    std::size_t bit_count = 0;    // of data, the fill bits excluded
    int components = 0;           // in the scan, in its order
    HuffmanCodes dc_codes[kMaxComponents];
    // Per component: where the first block's DC difference is coded, bits
    // [dc_from, dc_to), the difference, which is the DC itself, and the DC
    // of the last block.
    std::size_t dc_from[kMaxComponents], dc_to[kMaxComponents];
    int first_dc[kMaxComponents], last_dc[kMaxComponents];
};

// Reads jpeg[0, size) into scan, parsing every MCU of its data. False for a
// picture of another kind than the above, or one that does not parse.
bool read_scan(const uchar* jpeg, std::size_t size, JpegScan& scan);

// The picture of the bands stacked top to bottom, `height` rows in all,
// into out[0, size); out grows as needed. False when the bands' headers
// differ other than in their heights.
bool join_scans(const std::vector<JpegScan>& bands, int height, std::vector<uchar>& out,
                std::size_t& size);
