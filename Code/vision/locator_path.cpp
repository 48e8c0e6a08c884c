#include "Code/vision/locator_path.h"

#include <atomic>

namespace {

std::atomic<bool> library_forced{false};

}  // namespace

bool row_pass_available()
{
    static const bool has = [] {
        __builtin_cpu_init();  // may be asked before the C library's start-up did it
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool row_pass_in_use() { return row_pass_available() && !library_forced; }

void force_library_path(bool on) { library_forced = on; }
