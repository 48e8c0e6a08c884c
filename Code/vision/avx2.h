// Code written for AVX2 is marked ORVISTO_AVX2, compiled for it alone, and
// runs only where cpu_has_avx2() says so: the rest of the program keeps to
// the plain x86-64 instruction set.
#pragma once

#define ORVISTO_AVX2 __attribute__((target("avx2")))

bool cpu_has_avx2();
