// What the simulator does inside the tracker's loop: acts as the user would
// (a click on the tracking button, closing the window) and watches each
// iteration.
#pragma once

#include <functional>
#include <optional>

#include "frame_loop.h"

class SimObserver : public LoopObserver {
public:
    using IterationHook = std::function<void(const IterationReport&)>;

    SimObserver(bool track, std::optional<long> frames, IterationHook on_iteration)
        : track_(track), frames_(frames), on_iteration_(std::move(on_iteration)) {}

    void events_drained(int iteration, sf::RenderWindow& window, PressQueue& presses) override;
    void iteration_done(const IterationReport& report, sf::RenderWindow& window) override;

private:
    bool track_;
    std::optional<long> frames_;
    IterationHook on_iteration_;
};
