// The loop's fixed waits, behind a seam: the loop can run without them.
#pragma once

#include <chrono>
#include <thread>

class Pacer {
public:
    virtual ~Pacer() = default;
    // Holds the loop for `milliseconds`.
    virtual void pause_ms(int milliseconds) = 0;
};

// A real sleep: no window of ours processes keys.
class SleepingPacer final : public Pacer {
public:
    void pause_ms(int milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};
