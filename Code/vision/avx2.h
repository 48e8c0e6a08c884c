// Code written for AVX2 is marked ORVISTO_AVX2 and compiled for it alone:
// the rest of the program keeps to the plain x86-64 instruction set. It runs
// only where locator_path.h chooses the row pass.
#pragma once

#include <immintrin.h>

#define ORVISTO_AVX2 __attribute__((target("avx2")))

// Unaligned loads and stores of 256 and 128 bits.
ORVISTO_AVX2 inline __m256i load256(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
ORVISTO_AVX2 inline void store256(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}
ORVISTO_AVX2 inline __m128i load128(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
ORVISTO_AVX2 inline void store128(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
