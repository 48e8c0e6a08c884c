// The user the simulator stands in for: one who clicks the tracking button
// and closes the window.
#pragma once

#include <optional>

#include "Code/app/loop_input.h"

// A click in the middle of the tracking button's box beside a camera view
// `width` pixels wide in the first iteration (with track), and a close
// request at frame `frames`, taken where the window's own would be: that
// iteration and one more still run. The loop takes the input once an
// iteration, so the nth call is iteration n.
class SimInput final : public InputSource {
public:
    SimInput(bool track, std::optional<long> frames, int width)
        : track_(track), frames_(frames), width_(width)
    {
    }

    UserInput take() override;

private:
    bool track_;
    std::optional<long> frames_;
    int width_;
    long calls_ = 0;
};
