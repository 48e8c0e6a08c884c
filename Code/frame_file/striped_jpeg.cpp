/*
 * Compresses an 8-bit BGR frame as horizontal bands on several threads and joins them into one
 * JPEG. Each band is decoded again in the same pass, so that the pixels are ready if the very same
 * bytes come back. encode() leaves the pixels, their size and decoded_ behind; picture() answers
 * from them on a match and otherwise decodes what it is given. If a band or the join fails, the
 * frame is compressed again in one piece and no pixels are kept.
 */
#include "Code/frame_file/striped_jpeg.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <opencv2/core/utility.hpp>
#include <turbojpeg.h>

namespace {

// What cv::imencode(".jpg") asks of the library by default.
constexpr int kQuality = 95;
constexpr int kSubsampling = TJSAMP_420;
constexpr int kEncodeFlags = TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC;
// Plain upsampling keeps each MCU's pixels to its own samples.
constexpr int kDecodeFlags = TJFLAG_FASTUPSAMPLE;
constexpr int kRgba = 4;
// Thinner bands spend more on their headers than they save.
constexpr int kMinBandMcuRows = 2;

int band_count(int rows)
{
    // 4:2:0 MCUs are 16 rows high: 1080 rows make 68 MCU rows, so at most 34 bands; 10 rows make
    // 1, which halves to 0 and is raised to one band.
    const int mcu_rows = (rows + tjMCUHeight[kSubsampling] - 1) / tjMCUHeight[kSubsampling];
    return std::max(1, std::min(cv::getNumThreads(), mcu_rows / kMinBandMcuRows));
}

cv::Range band_rows(int band, int bands, int rows)
{
    const int mcu = tjMCUHeight[kSubsampling];
    const int mcu_rows = (rows + mcu - 1) / mcu;
    // Multiplying before dividing spreads the remainder, and a band's end is the next one's start,
    // so no row is lost or doubled. With 1080 rows in 8 bands, band 0 is rows 0 to 128, band 1 is
    // 128 to 272, and the last is cut from 1088 to 1080.
    return {mcu * (band * mcu_rows / bands), std::min(rows, mcu * ((band + 1) * mcu_rows / bands))};
}

bool compress(tjhandle encoder, const cv::Mat& frame, cv::Range rows, std::vector<uchar>& out,
              std::size_t& size)
{
    // The worst-case size has to be there beforehand, as TJFLAG_NOREALLOC keeps the library from
    // replacing the vector's memory.
    const std::size_t room = tjBufSize(frame.cols, rows.size(), kSubsampling);
    if (out.size() < room) out.resize(room);
    unsigned char* to = out.data();
    unsigned long got = out.size();
    if (tjCompress2(encoder, frame.ptr(rows.start), frame.cols, static_cast<int>(frame.step),
                    rows.size(), TJPF_BGR, &to, &got, kSubsampling, kQuality, kEncodeFlags)
        != 0)
        return false;
    size = got;
    return true;
}

}  // namespace

struct StripedJpeg::Band {
    tjhandle encoder = tjInitCompress();
    tjhandle decoder = tjInitDecompress();
    std::vector<uchar> jpeg;
    std::size_t size = 0;

    ~Band()
    {
        if (encoder) tjDestroy(encoder);
        if (decoder) tjDestroy(decoder);
    }
};

StripedJpeg::StripedJpeg() : decoder_(tjInitDecompress()) {}

StripedJpeg::~StripedJpeg()
{
    if (decoder_) tjDestroy(decoder_);
}

// Each band encoded, read for joining and decoded into its rows of rgba_,
// on the library's threads. False when a band could not be encoded or read.
bool StripedJpeg::encode_bands(const cv::Mat& frame, int bands)
{
    while (static_cast<int>(bands_.size()) < bands) bands_.push_back(std::make_unique<Band>());
    // Exactly this frame's bands, since join_scans takes every element; bands_ may hold more from
    // an earlier frame.
    scans_.resize(static_cast<std::size_t>(bands));
    // Sized before the threads start, which then write separate rows without moving the buffer.
    rgba_.resize(frame.total() * kRgba);
    std::atomic<bool> encoded{true}, decoded{true};
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& range) {
            for (int i = range.start; i < range.end; ++i) {
                Band& band = *bands_[static_cast<std::size_t>(i)];
                const cv::Range rows = band_rows(i, bands, frame.rows);
                // A single band is not joined and needs no scan. A scan points into band.jpeg,
                // which must stay untouched until the join.
                if (!band.encoder || !band.decoder
                    || !compress(band.encoder, frame, rows, band.jpeg, band.size)
                    || (bands > 1 && !read_scan(band.jpeg.data(), band.size, scans_[i]))) {
                    encoded = false;
                    continue;
                }
                uchar* to =
                    rgba_.data() + static_cast<std::size_t>(rows.start) * frame.cols * kRgba;
                if (tjDecompress2(band.decoder, band.jpeg.data(), band.size, to, frame.cols, 0,
                                  rows.size(), TJPF_RGBA, kDecodeFlags)
                    != 0)
                    decoded = false;
            }
        },
        bands);
    // A failed decode costs only the kept pixels: the JPEG still stands, and picture() decodes it.
    decoded_ = encoded && decoded;
    return encoded;
}

bool StripedJpeg::encode_whole(const cv::Mat& frame, std::vector<uchar>& out, std::size_t& size)
{
    decoded_ = false;
    if (bands_.empty()) bands_.push_back(std::make_unique<Band>());
    return bands_[0]->encoder && compress(bands_[0]->encoder, frame, {0, frame.rows}, out, size);
}

bool StripedJpeg::encode(const cv::Mat& frame, std::vector<uchar>& out, std::size_t& size)
{
    // Cleared first, so that a refused frame cannot leave the previous one's pixels as current.
    decoded_ = false;
    if (frame.type() != CV_8UC3 || frame.empty()) return false;
    width_ = frame.cols;
    height_ = frame.rows;
    const int bands = band_count(frame.rows);
    if (!encode_bands(frame, bands)) return encode_whole(frame, out, size);
    if (bands == 1) {
        const Band& only = *bands_[0];
        if (out.size() < only.size) out.resize(only.size);
        std::memcpy(out.data(), only.jpeg.data(), only.size);
        size = only.size;
        return true;
    }
    if (!join_scans(scans_, frame.rows, out, size)) return encode_whole(frame, out, size);
    return true;
}

const uchar* StripedJpeg::picture(const uchar* jpeg, std::size_t size, const uchar* encoded,
                                  std::size_t encoded_size, int& width, int& height)
{
    // The pointer returned is into rgba_, so the next encode() or picture() may overwrite or move
    // it.
    if (decoded_ && size == encoded_size && std::memcmp(jpeg, encoded, size) == 0) {
        width = width_;
        height = height_;
        return rgba_.data();
    }
    // rgba_ is about to be overwritten and will no longer match the last encode.
    decoded_ = false;
    int subsampling = 0, colourspace = 0;
    if (!decoder_
        || tjDecompressHeader3(decoder_, jpeg, size, &width, &height, &subsampling, &colourspace)
               != 0)
        return nullptr;
    rgba_.resize(static_cast<std::size_t>(width) * height * kRgba);
    // A warning (a damaged but decodable picture) still shows what it could.
    if (tjDecompress2(decoder_, jpeg, size, rgba_.data(), width, 0, height, TJPF_RGBA, kDecodeFlags)
            != 0
        && tjGetErrorCode(decoder_) != TJERR_WARNING)
        return nullptr;
    return rgba_.data();
}
