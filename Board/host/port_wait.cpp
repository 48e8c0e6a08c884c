#include "Board/host/port_wait.h"

#include <algorithm>
#include <chrono>

namespace {

// How long one wait lasts before a close request is looked at again; a
// signal also ends it at once.
constexpr int kSliceMs = 50;

}  // namespace

double port_now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int wait_slice_ms(double until_s)
{
    const double left_ms = (until_s - port_now_s()) * 1000;
    return std::clamp(static_cast<int>(left_ms) + 1, 0, kSliceMs);
}
