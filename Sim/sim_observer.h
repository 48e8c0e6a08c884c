// What the simulator does to and sees of the tracker's loop: a user who
// clicks the tracking button and closes the window, and a watcher of each
// iteration.
#pragma once

#include <functional>
#include <optional>

#include "Code/app/frame_loop.h"

// A click in the middle of the tracking button's box in the first
// iteration (with track), and a close request at frame `frames`, taken
// where the window's own would be: that iteration and one more still run.
class SimInput final : public InputSource {
public:
    SimInput(bool track, std::optional<long> frames) : track_(track), frames_(frames) {}

    UserInput take(int iteration, int width) override;

private:
    bool track_;
    std::optional<long> frames_;
};

class SimObserver final : public LoopObserver {
public:
    using IterationHook = std::function<void(const IterationReport&)>;

    SimObserver(std::function<void()> on_loop_start, IterationHook on_iteration)
        : on_loop_start_(std::move(on_loop_start)), on_iteration_(std::move(on_iteration))
    {
    }

    void loop_starting() override;
    void iteration_done(const IterationReport& report) override;

private:
    std::function<void()> on_loop_start_;
    IterationHook on_iteration_;
};
