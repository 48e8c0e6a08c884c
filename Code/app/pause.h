#pragma once

#include <chrono>
#include <thread>

// The loop's fixed waits. A real sleep: no window of ours processes keys.
inline void pause_ms(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
