// The library converts 8-bit colour to HSV in integers: value the largest
// channel, saturation and hue scaled through two tables of reciprocals in
// 4096ths. Its vector code looks the tables up one lane at a time; here
// eight pixels work their entries out with one division each, which we
// measured quicker than gathering them from the tables.
#include "Code/vision/hsv_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "Code/vision/avx2.h"

namespace {

// Offsets within one row (3 * x, x * kChannels and the like) are int products below
// the row's width in bytes, well inside int: the row code means them as int.
// NOLINTBEGIN(bugprone-implicit-widening-of-multiplication-result)

constexpr int kShift = 12;
constexpr int kHalf = 1 << (kShift - 1);
constexpr int kHueRange = 180;

// 255 / v and 180 / (6 diff) in 4096ths, rounded as the library rounds
// (to nearest, ties to even); 0 for 0.
struct Reciprocals {
    int saturation[256], hue[256];
    Reciprocals() : saturation(), hue()
    {
        for (int i = 1; i < 256; ++i) {
            saturation[i] = static_cast<int>(std::nearbyint((255 << kShift) / (1. * i)));
            hue[i] = static_cast<int>(std::nearbyint((kHueRange << kShift) / (6. * i)));
        }
    }
};
const Reciprocals kReciprocals;

void pixel_to_hsv(const uint8_t* bgr, uint8_t* hsv)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    const int v = std::max({b, g, r});
    const int diff = v - std::min({b, g, r});
    const int s = (diff * kReciprocals.saturation[v] + kHalf) >> kShift;
    int h = v == r ? g - b : v == g ? b - r + 2 * diff : r - g + 4 * diff;
    h = (h * kReciprocals.hue[diff] + kHalf) >> kShift;
    if (h < 0) h += kHueRange;
    hsv[0] = static_cast<uint8_t>(std::min(h, 255));
    hsv[1] = static_cast<uint8_t>(s);
    hsv[2] = static_cast<uint8_t>(v);
}

// round(numerator / d) as the tables hold it, to nearest with ties to even,
// in eight lanes; garbage where d is 0, which only ever multiplies 0. With
// numerators below 2^23 and d up to 255, the float quotient is closer to
// the true one than 1 / (2 d), the least distance from a non-tie to a half,
// and a tie is exact in float: rounding the float gives the table's entry.
ORVISTO_AVX2 inline __m256i reciprocal(int numerator, __m256i d)
{
    const __m256 q =
        _mm256_div_ps(_mm256_set1_ps(static_cast<float>(numerator)), _mm256_cvtepi32_ps(d));
    return _mm256_cvttps_epi32(_mm256_round_ps(q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

// x times a reciprocal in 4096ths, rounded to a whole number.
ORVISTO_AVX2 inline __m256i scaled(__m256i x, __m256i reciprocal)
{
    const __m256i product = _mm256_mullo_epi32(x, reciprocal);
    return _mm256_srai_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(kHalf)), kShift);
}

// Eight pixels: 24 bytes in, 24 out; 4 bytes past each are read and written.
ORVISTO_AVX2 inline void eight_to_hsv(const uint8_t* bgr, uint8_t* hsv)
{
    // Pixels 0-3 in the low lane, 4-7 in the high one, 12 bytes each.
    const __m256i in =
        _mm256_inserti128_si256(_mm256_castsi128_si256(load128(bgr)), load128(bgr + 12), 1);
    // Each channel's byte of each pixel into the low byte of a 32-bit lane.
    const __m256i b = _mm256_shuffle_epi8(
        in, _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1,
                             -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1));
    const __m256i g = _mm256_shuffle_epi8(
        in, _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1,
                             -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1));
    const __m256i r = _mm256_shuffle_epi8(
        in, _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1,
                             -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1));

    const __m256i v = _mm256_max_epi32(b, _mm256_max_epi32(g, r));
    const __m256i diff = _mm256_sub_epi32(v, _mm256_min_epi32(b, _mm256_min_epi32(g, r)));
    const __m256i s_scale = reciprocal(255 << kShift, v);
    const __m256i s = scaled(diff, s_scale);

    const __m256i v_is_r = _mm256_cmpeq_epi32(v, r), v_is_g = _mm256_cmpeq_epi32(v, g);
    const __m256i from_g = _mm256_add_epi32(_mm256_sub_epi32(b, r), _mm256_slli_epi32(diff, 1));
    const __m256i from_b = _mm256_add_epi32(_mm256_sub_epi32(r, g), _mm256_slli_epi32(diff, 2));
    __m256i h = _mm256_blendv_epi8(_mm256_blendv_epi8(from_b, from_g, v_is_g),
                                   _mm256_sub_epi32(g, b), v_is_r);
    const __m256i h_scale = reciprocal((kHueRange << kShift) / 6, diff);
    h = scaled(h, h_scale);
    h = _mm256_add_epi32(h, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), h),
                                             _mm256_set1_epi32(kHueRange)));
    h = _mm256_min_epi32(h, _mm256_set1_epi32(255));

    // h | s << 8 | v << 16 per pixel, then 3 bytes of each 4 kept.
    const __m256i packed =
        _mm256_or_si256(h, _mm256_or_si256(_mm256_slli_epi32(s, 8), _mm256_slli_epi32(v, 16)));
    const __m256i squeeze =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                         8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i out = _mm256_shuffle_epi8(packed, squeeze);
    store128(hsv, _mm256_castsi256_si128(out));
    store128(hsv + 12, _mm256_extracti128_si256(out, 1));
}

ORVISTO_AVX2 void row_to_hsv(const uint8_t* bgr, uint8_t* hsv, int width)
{
    int x = 0;
    // Eight pixels read and write 4 bytes past them.
    for (; x + 8 <= width - 2; x += 8) eight_to_hsv(bgr + 3 * x, hsv + 3 * x);
    if (x < width && width >= 8) {
        for (; x < width - 8; ++x) pixel_to_hsv(bgr + 3 * x, hsv + 3 * x);
        // The last eight (again, for some: the same values) through room of our own.
        uint8_t in[28], out[28];
        std::copy(bgr + 3 * (width - 8), bgr + 3 * width, in);
        eight_to_hsv(in, out);
        std::copy(out, out + 24, hsv + 3 * (width - 8));
        return;
    }
    for (; x < width; ++x) pixel_to_hsv(bgr + 3 * x, hsv + 3 * x);
}

// NOLINTEND(bugprone-implicit-widening-of-multiplication-result)

}  // namespace

void bgr_to_hsv(const uint8_t* bgr, uint8_t* hsv, int width) { row_to_hsv(bgr, hsv, width); }
