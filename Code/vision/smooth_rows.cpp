// Convert, smooth and threshold in one pass down a band of rows.
//
// Each source row is converted and summed across into a ring of the last
// 15 such rows; each output row then sums its 15 ring rows down, is stored,
// and is thresholded while it is still in a register.
#include "Code/vision/smooth_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "Code/vision/avx2.h"
#include "Code/vision/hsv_rows.h"

namespace {

// Offsets within one row (x * kChannels and the like) are int products below
// the row's width in bytes, well inside int: the row code means them as int.
// NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)

constexpr int kTaps = kSmoothingAperture;
constexpr int kReach = kTaps / 2;
constexpr int kChannels = 3;
// The library's 15-tap Gaussian for sigma 0 in 256ths; it sums to 256.
constexpr int kKernel[] = {1, 3, 6, 12, 20, 30, 36, 40, 36, 30, 20, 12, 6, 3, 1};
static_assert(sizeof kKernel / sizeof kKernel[0] == kTaps, "the kernel is the aperture's");
// Across, then down: the sum is in 65536ths, rounded to nearest.
constexpr int kRound = 1 << 15;
constexpr int kShift = 16;

int clamp_index(int i, int size) { return std::min(std::max(i, 0), size - 1); }

// Sums across reach 255 * 256, beyond a signed 16-bit multiply: they are
// stored shifted by -32768 (their top bit flipped), and the sum down adds
// the shift's total, 32768 * 256, back.
constexpr uint16_t kFlip = 0x8000;

// Sums one converted row across into dst (3 * width values in 256ths, top
// bit flipped). row starts kReach pixels before the picture's first, which with the
// kReach after its last repeat the edge pixels, and has kSlack bytes more;
// dst has room for the samples rounded up to 32.
ORVISTO_AVX2 void sum_across(const uint8_t* row, int width, uint16_t* dst)
{
    const int n = width * kChannels;
    const uint8_t* first = row + kReach * kChannels;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i centre = _mm256_set1_epi16(static_cast<short>(kKernel[kReach]));
    for (int i = 0; i < n; i += 32) {
        const uint8_t* p = first + i;
        const __m256i c = load256(p);
        // Byte pairs (centre, 0) and (right, left) times (tap, tap).
        __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(c, zero), centre);
        __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(c, zero), centre);
#pragma GCC unroll 8
        for (int m = 1; m <= kReach; ++m) {
            const __m256i tap = _mm256_set1_epi8(static_cast<char>(kKernel[kReach + m]));
            const __m256i r = load256(p + m * kChannels);
            const __m256i l = load256(p - m * kChannels);
            lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(r, l), tap));
            hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(r, l), tap));
        }
        // The unpacks split each 128-bit lane; put the samples back in order.
        const __m256i flip = _mm256_set1_epi16(static_cast<short>(kFlip));
        store256(dst + i, _mm256_xor_si256(_mm256_permute2x128_si256(lo, hi, 0x20), flip));
        store256(dst + i + 16, _mm256_xor_si256(_mm256_permute2x128_si256(lo, hi, 0x31), flip));
    }
}

// Sixteen samples summed down the 15 rows, each 0..255 in a 16-bit lane.
ORVISTO_AVX2 inline __m256i sum_down16(const uint16_t* const* rows, int i)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = _mm256_set1_epi32((1 << 15) * 256 + kRound);
    __m256i hi = lo;
#pragma GCC unroll 8
    for (int t = 0; t < kReach; ++t) {
        const __m256i tap = _mm256_set1_epi32(kKernel[t] | (kKernel[t] << 16));
        const __m256i a = load256(rows[t] + i);
        const __m256i b = load256(rows[kTaps - 1 - t] + i);
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), tap));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), tap));
    }
    const __m256i centre = _mm256_set1_epi32(kKernel[kReach]);
    const __m256i c = load256(rows[kReach] + i);
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(c, zero), centre));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(c, zero), centre));
    // packs undoes the unpacks' lane split.
    return _mm256_packs_epi32(_mm256_srli_epi32(lo, kShift), _mm256_srli_epi32(hi, kShift));
}

uint8_t sum_down_at(const uint16_t* const* rows, int i)
{
    int sum = kRound;
    for (int t = 0; t < kTaps; ++t) sum += kKernel[t] * (rows[t][i] ^ kFlip);
    return static_cast<uint8_t>(sum >> kShift);
}

// A row's bounds laid out sample by sample, 16 samples from each phase.
struct BoundsRuns {
    alignas(16) uint8_t low[kChannels][16];
    alignas(16) uint8_t high[kChannels][16];

    explicit BoundsRuns(const ByteBounds& b)
    {
        for (int phase = 0; phase < kChannels; ++phase)
            for (int k = 0; k < 16; ++k) {
                low[phase][k] = b.low[(phase + k) % kChannels];
                high[phase][k] = b.high[(phase + k) % kChannels];
            }
    }
};

// 0xFF where a sample lies in its channel's bounds, for 16 samples from
// one whose channel is `phase`.
ORVISTO_AVX2 inline __m128i in_bounds(__m128i v, const BoundsRuns& b, int phase)
{
    const __m128i lo = load128(b.low[phase]);
    const __m128i hi = load128(b.high[phase]);
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lo), v),
                         _mm_cmpeq_epi8(_mm_min_epu8(v, hi), v));
}

// 16 samples from i summed down into out, their in-band marks into flags.
ORVISTO_AVX2 inline void sum_down_run(const uint16_t* const* rows, int i, const BoundsRuns& b,
                                      uint8_t* out, uint8_t* flags)
{
    const __m256i sums = sum_down16(rows, i);
    // packus works lane by lane: the two lanes' low halves hold the 16 bytes.
    const __m256i bytes = _mm256_packus_epi16(sums, sums);
    const __m128i v = _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
    store128(out + i, v);
    store128(flags + i, in_bounds(v, b, i % kChannels));
}

// Sums one output row of n samples down into out and marks its in-band
// samples in flags.
ORVISTO_AVX2 void sum_down(const uint16_t* const* rows, int n, const BoundsRuns& b, uint8_t* out,
                           uint8_t* flags)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) sum_down_run(rows, i, b, out, flags);
    if (i == n) return;
    if (n >= 16) {
        sum_down_run(rows, n - 16, b, out, flags);  // the last 16 again: same values
        return;
    }
    for (; i < n; ++i) {
        out[i] = sum_down_at(rows, i);
        const int c = i % kChannels;
        flags[i] = b.low[0][c] <= out[i] && out[i] <= b.high[0][c] ? 0xFF : 0;
    }
}

// A pixel is in the band when its three samples are. flags has two bytes of
// slack past the row.
ORVISTO_AVX2 void mask_from_flags(const uint8_t* flags, int width, uint8_t* mask)
{
    // Where the first sample of pixels 0..15 lies in each of three 16-byte runs.
    const __m128i pick0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pick1 =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i pick2 =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* f = flags + x * kChannels;
        __m128i all[3];
        for (int k = 0; k < 3; ++k) {
            const uint8_t* run = f + 16 * k;
            all[k] = _mm_and_si128(load128(run), _mm_and_si128(load128(run + 1), load128(run + 2)));
        }
        const __m128i m = _mm_or_si128(
            _mm_shuffle_epi8(all[0], pick0),
            _mm_or_si128(_mm_shuffle_epi8(all[1], pick1), _mm_shuffle_epi8(all[2], pick2)));
        store128(mask + x, m);
    }
    for (; x < width; ++x) {
        const uint8_t* f = flags + x * kChannels;
        mask[x] = f[0] & f[1] & f[2];
    }
}

// Bytes read past a padded row's end by the last 32-sample run.
constexpr int kSlack = 32;

// Kept from call to call, one set per thread.
struct RowBuffers {
    std::vector<uint8_t> converted;  // one converted row, edges padded
    std::vector<uint16_t> across;    // kTaps rows summed across, a ring
    size_t across_stride = 0;
    std::vector<uint8_t> flags;  // one output row's in-band samples
};

RowBuffers& row_buffers()
{
    thread_local RowBuffers kept;
    return kept;
}

void prepare(RowBuffers& b, int width)
{
    const int n = width * kChannels;
    b.converted.resize(static_cast<size_t>(width + 2 * kReach) * kChannels + kSlack);
    b.across_stride = static_cast<size_t>((n + 31) / 32) * 32;
    b.across.resize(kTaps * b.across_stride);
    b.flags.resize(static_cast<size_t>(n) + 2);
}

// Row y converted, kReach edge pixels repeated on either side.
const uint8_t* converted_row(const cv::Mat& frame, RowBuffers& b, int y)
{
    uint8_t* row = b.converted.data();
    uint8_t* first = row + kReach * kChannels;
    bgr_to_hsv(frame.ptr<uint8_t>(y), first, frame.cols);
    uint8_t* last = first + (frame.cols - 1) * kChannels;
    for (int k = 0; k < kReach; ++k)
        for (int c = 0; c < kChannels; ++c) {
            row[k * kChannels + c] = first[c];
            last[(k + 1) * kChannels + c] = last[c];
        }
    return row;
}

// NOLINTEND(bugprone-implicit-widening-of-multiplication-result)

}  // namespace

ByteBounds byte_bounds(const int low[3], const int high[3])
{
    ByteBounds b;
    for (int c = 0; c < kChannels; ++c) {
        if (low[c] > high[c] || low[c] > 255 || high[c] < 0) {
            b.low[c] = 1;
            b.high[c] = 0;
        } else {
            b.low[c] = static_cast<uint8_t>(std::max(low[c], 0));
            b.high[c] = static_cast<uint8_t>(std::min(high[c], 255));
        }
    }
    return b;
}

void locate_rows(const cv::Mat& frame, cv::Mat& HSV, cv::Mat& Binaire, const ByteBounds& bounds,
                 cv::Range rows)
{
    const BoundsRuns runs(bounds);
    RowBuffers& b = row_buffers();
    prepare(b, frame.cols);
    const int n = frame.cols * kChannels;
    const auto ring_row = [&](int y) {
        return b.across.data() + static_cast<size_t>(y % kTaps) * b.across_stride;
    };

    int next = std::max(0, rows.start - kReach);  // next source row to sum across
    for (int y = rows.start; y < rows.end; ++y) {
        for (; next <= std::min(frame.rows - 1, y + kReach); ++next)
            sum_across(converted_row(frame, b, next), frame.cols, ring_row(next));
        const uint16_t* down[kTaps];
        for (int t = 0; t < kTaps; ++t) down[t] = ring_row(clamp_index(y + t - kReach, frame.rows));
        sum_down(down, n, runs, HSV.ptr<uint8_t>(y), b.flags.data());
        mask_from_flags(b.flags.data(), frame.cols, Binaire.ptr<uint8_t>(y));
    }
}
