#include "avx2.h"

bool cpu_has_avx2()
{
    static const bool has = [] {
        __builtin_cpu_init();  // may be asked before the C library's start-up did it
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
