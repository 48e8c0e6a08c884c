// Colour target locator: frame -> smoothed HSV -> mask -> centroid.
//
// traitement gives exactly what converting, smoothing and thresholding the
// whole frame one call after the other gives, in one pass over bands of rows
// spread over the library's threads. The smoothing of a row reads the rows
// up to kReach above and below it, so each band converts those neighbours
// too and smooths the lot in a buffer of its own. The buffer's top and
// bottom are replicated as if they were the picture's edge; that touches
// only the neighbour rows, which are dropped, except where the buffer's edge
// is the picture's, and there replicating is what the whole call does too.
// Where the row pass is in use (locator_path.h), each band goes through
// locate_rows instead (smooth_rows.h): one pass of our own, with the same
// pixels.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "Code/vision/locator.h"
#include "Code/vision/locator_path.h"
#include "Code/vision/smooth_rows.h"

namespace {

constexpr int kAperture = kSmoothingAperture;
constexpr int kReach = kAperture / 2;
// Below this a band's neighbour rows would cost more than its own.
constexpr int kMinBandRows = 32;

// More bands than this gain nothing: each would be a few rows high.
constexpr int kMaxBands = 64;

// Bands of about equal height, at most one per thread.
int band_count(int rows)
{
    return std::max(1, std::min({cv::getNumThreads(), rows / kMinBandRows, kMaxBands}));
}

cv::Range band_rows(int band, int bands, int rows)
{
    return {band * rows / bands, (band + 1) * rows / bands};
}

// Kept from frame to frame, one set per thread.
struct BandBuffers {
    cv::Mat hsv, smooth;
};

BandBuffers& buffers()
{
    thread_local BandBuffers kept;
    return kept;
}

void locate_band(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire, const cv::Scalar& valinf,
                 const cv::Scalar& valsup, cv::Range rows)
{
    BandBuffers& b = buffers();
    const cv::Size aperture(kAperture, kAperture);
    if (rows.size() == frame.rows) {
        // One band: the whole picture, straight into the caller's images.
        cv::cvtColor(frame, b.hsv, cv::COLOR_BGR2HSV);
        cv::GaussianBlur(b.hsv, HSV, aperture, 0, 0, cv::BORDER_REPLICATE);
        cv::inRange(HSV, valinf, valsup, Binaire);
        return;
    }
    const cv::Range read(std::max(0, rows.start - kReach), std::min(frame.rows, rows.end + kReach));
    // Whole buffers, not views into a larger image: the smoothing would then
    // read past their edges.
    cv::cvtColor(frame.rowRange(read), b.hsv, cv::COLOR_BGR2HSV);
    cv::GaussianBlur(b.hsv, b.smooth, aperture, 0, 0, cv::BORDER_REPLICATE);
    const cv::Mat own = b.smooth.rowRange(rows.start - read.start, rows.end - read.start);
    cv::Mat hsv_rows = HSV.rowRange(rows), mask_rows = Binaire.rowRange(rows);
    own.copyTo(hsv_rows);
    cv::inRange(own, valinf, valsup, mask_rows);
}

// Count, sum of columns and sum of rows of a mask's non-zero pixels.
struct PixelSums {
    int64_t count = 0, x = 0, y = 0;
};

// Sum of the bit positions set in each byte value.
struct BitPositionSums {
    uint16_t of[256];
    constexpr BitPositionSums() : of()
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) of[b] = static_cast<uint16_t>(of[b] + i);
    }
};
constexpr BitPositionSums kBitPositions;

// Adds the pixels of one run of 16 to the row's count and column sum.
inline void add_block(unsigned bits, int first, int64_t& count, int64_t& x)
{
    const unsigned lo = bits & 0xFF, hi = bits >> 8;
    const int n_hi = __builtin_popcount(hi);
    const int n = __builtin_popcount(lo) + n_hi;
    count += n;
    x += static_cast<int64_t>(first) * n + kBitPositions.of[lo] + kBitPositions.of[hi]
         + 8 * static_cast<int64_t>(n_hi);
}

PixelSums sum_rows(const cv::Mat& mask, cv::Range rows)
{
    PixelSums s;
    for (int y = rows.start; y < rows.end; ++y) {
        const uchar* p = mask.ptr<uchar>(y);
        int64_t count = 0, x_sum = 0;
        int x = 0;
#if CV_SIMD128
        const cv::v_uint8x16 zero = cv::v_setzero_u8();
        for (; x + 16 <= mask.cols; x += 16) {
            const unsigned bits = ~cv::v_signmask(cv::v_load(p + x) == zero) & 0xFFFFu;
            if (bits) add_block(bits, x, count, x_sum);
        }
#endif
        for (; x < mask.cols; ++x)
            if (p[x]) {
                ++count;
                x_sum += x;
            }
        s.count += count;
        s.x += x_sum;
        s.y += count * y;
    }
    return s;
}

}  // namespace

void traitement(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire, int LowH, int HighH, int LowS,
                int HighS, int LowV, int HighV)
{
    CV_Assert(frame.type() == CV_8UC3 && !frame.empty());
    HSV.create(frame.size(), CV_8UC3);
    Binaire.create(frame.size(), CV_8UC1);
    const int low[3] = {LowH, LowS, LowV}, high[3] = {HighH, HighS, HighV};
    const ByteBounds bounds = byte_bounds(low, high);
    const cv::Scalar valinf(LowH, LowS, LowV, 0);
    const cv::Scalar valsup(HighH, HighS, HighV, 0);
    const bool by_rows = row_pass_in_use();
    const auto run_band = [&](cv::Range rows) {
        if (by_rows)
            locate_rows(frame, HSV, Binaire, bounds, rows);
        else
            locate_band(frame, HSV, Binaire, valinf, valsup, rows);
    };

    const int bands = band_count(frame.rows);
    if (bands == 1) {
        run_band(cv::Range(0, frame.rows));
        return;
    }
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band)
                run_band(band_rows(band, bands, frame.rows));
        },
        bands);
}

bool mask_centroid(const cv::Mat& Binaire, double* x, double* y)
{
    CV_Assert(Binaire.type() == CV_8UC1);
    const int bands = band_count(Binaire.rows);
    std::array<PixelSums, kMaxBands> partial;
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band)
                partial[band] = sum_rows(Binaire, band_rows(band, bands, Binaire.rows));
        },
        bands);
    PixelSums s;
    for (int band = 0; band < bands; ++band) {
        const PixelSums& p = partial[band];
        s.count += p.count;
        s.x += p.x;
        s.y += p.y;
    }
    if (s.count == 0) return false;
    // The same quotients as the binary moments m10 / m00 and m01 / m00: the
    // sums are whole numbers far below 2^53, exact in double.
    *x = static_cast<double>(s.x) / static_cast<double>(s.count);
    *y = static_cast<double>(s.y) / static_cast<double>(s.count);
    return true;
}

void Position_moy(const cv::Mat& Binaire, int* posX, int* posY)
{
    double x = 0, y = 0;
    if (mask_centroid(Binaire, &x, &y)) {
        *posX = static_cast<int>(x);
        *posY = static_cast<int>(y);
    } else {
        *posX = INT_MIN;
        *posY = INT_MIN;
    }
}
